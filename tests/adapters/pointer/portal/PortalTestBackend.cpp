// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "PortalTestBackend.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace nimbletrace::testing {

namespace {

// Sends control calls to the test backend over the session bus and turns the replies into plain
// values. The call blocks until the reply comes, and a failure or timeout comes back as an error
// message instead of an exception, so each caller has to look at the reply.
QDBusMessage callBackend(const char* method, const QVariantList& arguments = {}) {
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.impl.portal.desktop.nimbletracetest"),
        QStringLiteral("/io/nimbletrace/test/PortalBackend"),
        QStringLiteral("io.nimbletrace.test.PortalBackend"), QString::fromLatin1(method));
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

}  // namespace

// True means the backend took the setting, also when the setting is to decline.
bool PortalTestBackend::setConsent(bool granted) {
    return callBackend("SetConsent", {granted}).type() == QDBusMessage::ReplyMessage;
}

bool PortalTestBackend::stopSessions() {
    return callBackend("StopSessions").type() == QDBusMessage::ReplyMessage;
}

// An error, or a reply that does not hold a uint, reads as 0. Tests compare the count with an
// earlier reading, since it runs on across tests.
std::uint32_t PortalTestBackend::consentDialogs() {
    const QDBusReply<uint> reply = callBackend("ConsentDialogs");
    return reply.isValid() ? reply.value() : 0;
}

}  // namespace nimbletrace::testing

namespace nimbletrace::testing {

std::uint32_t PortalTestBackend::sessionCount() {
    const QDBusReply<uint> reply = callBackend("SessionCount");
    return reply.isValid() ? reply.value() : 0;
}

// An invalid reply reads as 0 here too.
std::uint32_t PortalTestBackend::axisFinishes() {
    const QDBusReply<uint> reply = callBackend("AxisFinishes");
    return reply.isValid() ? reply.value() : 0;
}

}  // namespace nimbletrace::testing
