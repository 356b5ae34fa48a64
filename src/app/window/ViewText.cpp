// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/ViewText.hpp"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

#include "app/window/DeviceDateFormatter.hpp"
#include "core/service/DiscoveryText.hpp"
#include "core/service/SharedPortRange.hpp"
#include "core/service/StatusHeadline.hpp"
#include "core/trust/ConnectionPINPolicy.hpp"

namespace nimbletrace {
namespace {

/// Made on first use, after the application has its environment; formatters are costly.
const DeviceDateFormatter& userDates() {
    // The locale name is read once, here; a later change of it does not reach this formatter.
    static const DeviceDateFormatter formatter(DeviceDateFormatter::userLocaleName());
    return formatter;
}

}  // namespace

// Rounds up, so that 0 appears only once the time is over: an end at 100 reads 30 at 70.4, 1 at
// 99.8 and 0 from 100 on, however late it gets.
QString ViewText::countdownText(double endsAt, double now) {
    const double remaining = std::ceil(endsAt - now);
    const auto seconds = remaining < 1 ? 0 : static_cast<qint64>(remaining);
    return QCoreApplication::translate("PairingWindowControlView", "Closes in %1 seconds")
        .arg(seconds);
}

// "1234" becomes "1, 2, 3, 4", so that a screen reader does not say it as one number. An empty PIN
// gives an empty string.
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
    // The reverse of the bridge's `statusKindOf`; a kind added to either enum has to be added in
    // both places, or it reads as stopped here.
    const Kind kind = statusKind == StatusKind::Connected ? Kind::connected
                      : statusKind == StatusKind::Failed  ? Kind::failed
                      : statusKind == StatusKind::Waiting ? Kind::waiting
                                                          : Kind::stopped;
    const auto headline = nimbletrace::statusHeadline(hasConnectionPIN, kind, isPairingWindowOpen);
    // The copy is there for its closing null byte, which `translate` needs and a character view
    // does not promise. The English headline is itself the lookup key, and is returned as it is
    // when no translation exists.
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

namespace {

/// "The receiver could not listen on port N: <cause>." followed by the free port's sentence.
const QRegularExpression& busyPortMessage() {
    static const QRegularExpression pattern = [] {
        const auto sentence = QString::fromStdString(SharedPortRange::freePortSentence(0));
        const auto free = QRegularExpression::escape(sentence).replace(
            QStringLiteral("\\ 0\\ "), QStringLiteral("\\ (\\d+)\\ "));
        // The cause may hold no full stop, as `[^.]*` ends at the first one. A message that does
        // not fit is no error: `failureDetail` shows it unchanged.
        return QRegularExpression(
            QStringLiteral("^The receiver could not listen on port (\\d+): [^.]*\\.") + free);
    }();
    return pattern;
}

}  // namespace

QString ViewText::failureDetail(const QString& message) {
    const auto found = busyPortMessage().match(message);
    if (!found.hasMatch()) {
        return message;
    }
    // The first capture is the busy port, the second the free one, which fills both places of %2.
    // Passing both to one `arg` call replaces them in a single step.
    return QCoreApplication::translate(
               "PairingStatusPanel",
               "Port %1 is in use by another program or another user\u2019s Nimbletrace Receiver, "
               "so phones cannot connect; the receiver keeps trying it. To use port %2, which is "
               "free, run \u201cnimbletrace-receiver set-port %2\u201d in a terminal, then choose "
               "Quit Nimbletrace Receiver below and open Nimbletrace Receiver again.")
        .arg(found.captured(1), found.captured(2));
}

QString ViewText::elapsedText(double then, double now) {
    return userDates().elapsedText(then, now);
}

QString ViewText::pinRulesMessage() {
    return QCoreApplication::translate("ConnectionPINSetupView", ConnectionPINPolicy::rulesText);
}

}  // namespace nimbletrace
