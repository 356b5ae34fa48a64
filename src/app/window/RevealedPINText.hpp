// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>

#include "app/window/ReceiverBridge.hpp"

class QPainter;

namespace nimbletrace {

/// The Connection PIN as the window shows it: the mask, or while revealed the digits the
/// bridge holds, painted one by one straight from the bridge's own copy. A text item would keep
/// the PIN in its document, its layout and its undo history, copies that outlive hiding it;
/// this one makes none, so the bridge's wipe leaves no PIN behind. Screen readers are told the
/// PIN through the item's accessible description, which the views give.
class RevealedPINText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(nimbletrace::ReceiverBridge* receiver READ receiver WRITE setReceiver NOTIFY
                   receiverChanged)
    Q_PROPERTY(bool revealed READ revealed WRITE setRevealed NOTIFY revealedChanged)
    Q_PROPERTY(QString maskText READ maskText WRITE setMaskText NOTIFY appearanceChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)

  public:
    explicit RevealedPINText(QQuickItem* parent = nullptr);

    ReceiverBridge* receiver() const { return receiver_; }
    void setReceiver(ReceiverBridge* receiver);
    bool revealed() const { return revealed_; }
    void setRevealed(bool revealed);
    QString maskText() const { return maskText_; }
    void setMaskText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    /// Whether the item shows `text` now (the mask, or the revealed PIN): for tests, which
    /// can ask without the PIN ever being handed out as a string.
    Q_INVOKABLE bool shows(const QString& text) const;

    void paint(QPainter* painter) override;

  Q_SIGNALS:
    void receiverChanged();
    void revealedChanged();
    void appearanceChanged();

  private:
    /// The text painted now; the bridge's own string while revealed, never a copy of it.
    const QString& shownText() const;

    QPointer<ReceiverBridge> receiver_;
    bool revealed_ = false;
    QString maskText_;
    QFont font_;
    QColor color_;
};

}  // namespace nimbletrace
