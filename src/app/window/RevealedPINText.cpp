// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/RevealedPINText.hpp"

#include <QFontMetricsF>
#include <QPainter>

namespace nimbletrace {

RevealedPINText::RevealedPINText(QQuickItem* parent) : QQuickPaintedItem(parent) {
    QObject::connect(this, &RevealedPINText::appearanceChanged, this, [this] { update(); });
    QObject::connect(this, &RevealedPINText::revealedChanged, this, [this] { update(); });
}

void RevealedPINText::setReceiver(ReceiverBridge* receiver) {
    if (receiver_ == receiver) {
        return;
    }
    if (receiver_) {
        QObject::disconnect(receiver_, nullptr, this, nullptr);
    }
    receiver_ = receiver;
    if (receiver_) {
        QObject::connect(receiver_, &ReceiverBridge::revealedPINChanged, this,
                         [this] { update(); });
    }
    Q_EMIT receiverChanged();
    update();
}

void RevealedPINText::setRevealed(bool revealed) {
    if (revealed_ != revealed) {
        revealed_ = revealed;
        Q_EMIT revealedChanged();
    }
}

void RevealedPINText::setMaskText(const QString& text) {
    if (maskText_ != text) {
        maskText_ = text;
        Q_EMIT appearanceChanged();
    }
}

void RevealedPINText::setFont(const QFont& font) {
    if (font_ != font) {
        font_ = font;
        Q_EMIT appearanceChanged();
    }
}

void RevealedPINText::setColor(const QColor& color) {
    if (color_ != color) {
        color_ = color;
        Q_EMIT appearanceChanged();
    }
}

const QString& RevealedPINText::shownText() const {
    return revealed_ && receiver_ ? receiver_->revealedPINText() : maskText_;
}

bool RevealedPINText::shows(const QString& text) const {
    return shownText() == text;
}

// One character at a time: a string of the whole PIN handed to the text engine would be copied
// into its layout, and freed there unwiped.
void RevealedPINText::paint(QPainter* painter) {
    painter->setFont(font_);
    painter->setPen(color_);
    const QFontMetricsF metrics(font_);
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    double x = 0;
    for (const QChar character : shownText()) {
        const QString glyph(character);
        painter->drawText(QPointF(x, baseline), glyph);
        x += metrics.horizontalAdvance(glyph);
    }
}

}  // namespace nimbletrace
