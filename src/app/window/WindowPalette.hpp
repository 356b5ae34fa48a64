// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QColor>
#include <QObject>

namespace nimbletrace {

/// The window's eleven adaptive colours. Each holds a dark and a light value; the one in use
/// follows `isDark`, so switching the appearance recolours every binding that reads a colour
/// without recreating any view. Published to QML as the singleton `Colors`. The `…OnInk`
/// colours are the ones drawn on the dark ink card.
class WindowPalette : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDark READ isDark WRITE setDark NOTIFY appearanceChanged)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor panelBackground READ panelBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor raisedBackground READ raisedBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY appearanceChanged)
    Q_PROPERTY(QColor primaryText READ primaryText NOTIFY appearanceChanged)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY appearanceChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY appearanceChanged)
    Q_PROPERTY(QColor success READ success NOTIFY appearanceChanged)
    Q_PROPERTY(QColor critical READ critical NOTIFY appearanceChanged)
    Q_PROPERTY(QColor inkBackground READ inkBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor inkText READ inkText NOTIFY appearanceChanged)
    Q_PROPERTY(QColor accentOnInk READ accentOnInk CONSTANT)
    Q_PROPERTY(QColor criticalOnInk READ criticalOnInk CONSTANT)

  public:
    /// One colour's two values, as 0xRRGGBB.
    struct Adaptive {
        // Red is in the high byte and blue in the low one: 0x0B111B is red 0x0B, green 0x11, blue
        // 0x1B.
        unsigned dark;
        unsigned light;
    };

    static constexpr Adaptive windowBackgroundValues{0x0B111B, 0xF4F7FB};
    static constexpr Adaptive panelBackgroundValues{0x111A27, 0xFFFFFF};
    // The light value equals the panel's, so in the light appearance the fill alone does not set a
    // raised area apart from a panel.
    static constexpr Adaptive raisedBackgroundValues{0x182334, 0xFFFFFF};
    static constexpr Adaptive outlineValues{0x65758A, 0x7C8799};
    static constexpr Adaptive primaryTextValues{0xF5F7FA, 0x111827};
    static constexpr Adaptive secondaryTextValues{0xB6C0CE, 0x4B5563};
    static constexpr Adaptive accentValues{0x78A6FF, 0x2457D6};
    static constexpr Adaptive successValues{0x5AD6A0, 0x087F5B};
    static constexpr Adaptive criticalValues{0xFFB4AB, 0xB3261E};
    // Dark in both appearances, which is why `inkTextValues` can use the same light text colour
    // twice.
    static constexpr Adaptive inkBackgroundValues{0x05080E, 0x101722};
    static constexpr Adaptive inkTextValues{0xF5F7FA, 0xF5F7FA};

    using QObject::QObject;

    bool isDark() const { return isDark_; }
    void setDark(bool dark);

    QColor windowBackground() const { return resolve(windowBackgroundValues); }
    QColor panelBackground() const { return resolve(panelBackgroundValues); }
    QColor raisedBackground() const { return resolve(raisedBackgroundValues); }
    QColor outline() const { return resolve(outlineValues); }
    QColor primaryText() const { return resolve(primaryTextValues); }
    QColor secondaryText() const { return resolve(secondaryTextValues); }
    QColor accent() const { return resolve(accentValues); }
    QColor success() const { return resolve(successValues); }
    QColor critical() const { return resolve(criticalValues); }
    QColor inkBackground() const { return resolve(inkBackgroundValues); }
    QColor inkText() const { return resolve(inkTextValues); }

    // The ink card is dark in both appearances, so a colour drawn on it takes its dark
    // value in both: the light values of these two fall below 4.5:1 against inkBackground.
    QColor accentOnInk() const { return QColor::fromRgb(accentValues.dark); }
    QColor criticalOnInk() const { return QColor::fromRgb(criticalValues.dark); }

  Q_SIGNALS:
    // Bindings may call the getters while this is being emitted, so `isDark_` must already hold
    // its new value by then.
    void appearanceChanged();

  private:
    // `QColor::fromRgb` ignores the top byte and gives an opaque colour, so the pairs need no
    // alpha.
    QColor resolve(Adaptive colour) const {
        return QColor::fromRgb(isDark_ ? colour.dark : colour.light);
    }

    bool isDark_ = false;
};

}  // namespace nimbletrace
