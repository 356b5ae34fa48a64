// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/DesktopColorScheme.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace nimbletrace {
namespace {

// Decides whether the window should look dark, from three sources in falling priority: the
// NIMBLETRACE_APPEARANCE variable, the desktop portal's color scheme and the lightness of Qt's
// palette. The constructor settles a first answer at once and asks the portal without blocking.
// The portal's reply and its later signals meet in applyPortalValue, and palette changes come in
// through eventFilter. Both paths end in update, which emits prefersDarkChanged only when the
// answer differs from the last one.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

constexpr uint portalDark = 1;
constexpr uint portalLight = 2;

/// Settings.Read wraps its answer in a second variant; the signal does not.
QVariant unwrapped(QVariant value) {
    // Loops so that the caller need not know the depth: a 1 wrapped once or twice comes out as the
    // same 1.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

// The match is exact and case-sensitive: "Dark", an empty value or an unset variable all give no
// override.
std::optional<bool> overrideFromEnvironment() {
    const auto value = qEnvironmentVariable("NIMBLETRACE_APPEARANCE");
    if (value == QStringLiteral("dark")) {
        return true;
    }
    if (value == QStringLiteral("light")) {
        return false;
    }
    return std::nullopt;
}

}  // namespace

DesktopColorScheme::DesktopColorScheme(QObject* parent)
    : QObject(parent), override_(overrideFromEnvironment()) {
    // The portal has not answered yet, so without an override the palette decides for now.
    prefersDark_ = override_.value_or(qtPaletteIsDark());
    // An override fixes the answer for the object's lifetime, so neither the palette nor the
    // portal is watched.
    if (override_) {
        return;
    }
    // Needs the application object to exist already.
    qApp->installEventFilter(this);
    auto bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Subscribed before the read is sent, so a change between the two is not lost.
        bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                    this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
        readPortal();
    }
}

// 1 gives true and 2 gives false; any other number, such as 0, states no preference and leaves the
// choice to the palette.
std::optional<bool> DesktopColorScheme::darkFromPortalValue(uint value) {
    if (value == portalDark) {
        return true;
    }
    if (value == portalLight) {
        return false;
    }
    return std::nullopt;
}

void DesktopColorScheme::readPortal() {
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                               QStringLiteral("Read"));
    call << appearanceGroup << colorSchemeKey;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                // On an error, as when no portal runs, portal_ keeps what it had and the palette
                // goes on deciding if that is nothing.
                if (!reply.isError()) {
                    applyPortalValue(reply.value().variant());
                }
                finished->deleteLater();
            });
}

void DesktopColorScheme::portalSettingChanged(const QString& group, const QString& key,
                                              const QDBusVariant& value) {
    if (group == appearanceGroup && key == colorSchemeKey) {
        applyPortalValue(value.variant());
    }
}

void DesktopColorScheme::applyPortalValue(const QVariant& value) {
    const auto scheme = unwrapped(value);
    bool isNumber = false;
    const uint number = scheme.toUInt(&isNumber);
    // A value that is not a number clears the earlier preference too. On a dark palette, 2
    // switches to light, and a following 0 returns to dark.
    portal_ = isNumber ? darkFromPortalValue(number) : std::nullopt;
    update();
}

bool DesktopColorScheme::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees the events of other objects as well, hence the check
    // on the receiver. The event is never swallowed here.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        update();
    }
    return QObject::eventFilter(watched, event);
}

void DesktopColorScheme::update() {
    const bool dark = override_.value_or(portal_.value_or(qtPaletteIsDark()));
    if (dark != prefersDark_) {
        // Stored before the signal, so a handler that reads the preference back gets the new one.
        prefersDark_ = dark;
        Q_EMIT prefersDarkChanged(dark);
    }
}

// Light text on a darker background counts as dark: window 40 with text 220 gives true, while
// equal lightness gives false.
bool DesktopColorScheme::qtPaletteIsDark() {
    const auto window = QGuiApplication::palette().color(QPalette::Window);
    const auto text = QGuiApplication::palette().color(QPalette::WindowText);
    return window.lightness() < text.lightness();
}

}  // namespace nimbletrace
