// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/ViewText.hpp"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>

#include "app/window/DeviceDateFormatter.hpp"

namespace nimbletrace {
namespace {

/// Made on first use, after the application has its environment; formatters are costly.
const DeviceDateFormatter& userDates() {
    static const DeviceDateFormatter formatter(DeviceDateFormatter::userLocaleName());
    return formatter;
}

}  // namespace

QString ViewText::countdownText(double endsAt, double now) {
    const double remaining = std::ceil(endsAt - now);
    const auto seconds = remaining < 1 ? 0 : static_cast<qint64>(remaining);
    return QCoreApplication::translate("PairingWindowControlView", "Closes in %1 seconds")
        .arg(seconds);
}

QString ViewText::spokenPIN(const QString& pin) {
    QStringList characters;
    for (const QChar c : pin) {
        characters.append(QString(c));
    }
    return characters.join(QStringLiteral(", "));
}

QString ViewText::abbreviatedDate(double unixSeconds) {
    return userDates().abbreviatedDate(unixSeconds);
}

QString ViewText::elapsedText(double then, double now) {
    return userDates().elapsedText(then, now);
}

}  // namespace nimbletrace
