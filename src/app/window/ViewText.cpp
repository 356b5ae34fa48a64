// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/ViewText.hpp"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>

#include "app/window/DeviceDateFormatter.hpp"
#include "core/service/DiscoveryText.hpp"
#include "core/service/StatusHeadline.hpp"
#include "core/trust/ConnectionPINPolicy.hpp"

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

QString ViewText::statusHeadline(bool hasConnectionPIN, ReceiverBridge::StatusKind statusKind,
                                 bool isPairingWindowOpen) {
    using Kind = ReceiverStatus::Kind;
    using StatusKind = ReceiverBridge::StatusKind;
    const Kind kind = statusKind == StatusKind::Connected ? Kind::connected
                      : statusKind == StatusKind::Failed  ? Kind::failed
                      : statusKind == StatusKind::Waiting ? Kind::waiting
                                                          : Kind::stopped;
    const auto headline = nimbletrace::statusHeadline(hasConnectionPIN, kind, isPairingWindowOpen);
    const QByteArray source(headline.data(), static_cast<qsizetype>(headline.size()));
    return QCoreApplication::translate("StatusHeadline", source.constData());
}

QString ViewText::advertisedNameLine(const QString& name) {
    return QString::fromStdString(DiscoveryText::advertisedNameLine(name.toStdString()));
}

QString ViewText::discoveryWarningHeadline() {
    const auto headline = DiscoveryText::warningHeadline;
    return QString::fromUtf8(headline.data(), static_cast<qsizetype>(headline.size()));
}

QString ViewText::elapsedText(double then, double now) {
    return userDates().elapsedText(then, now);
}

QString ViewText::pinRulesMessage() {
    return QCoreApplication::translate("ConnectionPINSetupView", ConnectionPINPolicy::rulesText);
}

}  // namespace nimbletrace
