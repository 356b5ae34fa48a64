// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ServiceDiagnostics.hpp"

#include "adapters/logging/LoggingCategories.hpp"

namespace nimbletrace {
namespace {

// Turns the service's notifications into debug lines in the pointer, store and transport
// categories. A property change says only what changed, so its handler reads the present value
// back from the service; the listener and session handlers log mainly their arguments. The service
// is held by reference and must outlive this object. Text arrives as standard strings or views and
// is converted here as UTF-8 by explicit length, so a view needs no terminating null.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

void ServiceDiagnostics::receiverServiceDidChange(Property property) {
    switch (property) {
        case Property::hasAccessibilityPermission:
            qCDebug(pointerLog) << "permission" << service_.hasAccessibilityPermission()
                                << text(service_.pointerStateText());
            break;
        case Property::trustedDeviceRecords:
        case Property::connectionPIN:
        case Property::secretsReadable:
            // Three properties share this line, so a change of PIN alone logs the same readability
            // and device count again.
            qCDebug(storeLog) << "secrets readable" << service_.secretsReadable() << "with"
                              << service_.trustedDeviceRecords().size() << "trusted devices";
            break;
        case Property::advertisingState:
            qCDebug(transportLog) << "advertising" << text(service_.advertisingStateText());
            break;
        case Property::status:
        case Property::inputEventCount:
        case Property::invertIncomingScrolling:
        case Property::pairingWindow:
            break;  // the event lines say these
    }
}

void ServiceDiagnostics::receiverServiceListenerDidBecomeReady(std::uint16_t port) {
    // The count comes from the service's trusted device records at this moment, not from the
    // listener. With two records and an open pairing window the line ends "with 2 device keys and
    // the PIN's key".
    qCDebug(transportLog) << "listener ready on port" << port << "with"
                          << service_.trustedDeviceRecords().size() << "device keys"
                          << (service_.isPairingWindowOpen() ? "and the PIN's key" : "");
}

void ServiceDiagnostics::receiverServiceSessionDidAuthenticate(const std::string& peer,
                                                               double handshakeSeconds) {
    qCDebug(transportLog) << "session from" << text(peer) << "authenticated; handshake"
                          << handshakeSeconds << "s";
}

void ServiceDiagnostics::receiverServiceSessionDidEnd(SessionEndReason reason, bool wasAuthorized,
                                                      const std::string& peer) {
    qCDebug(transportLog) << "session from" << text(peer)
                          << "ended:" << text(sessionEndReasonName(reason))
                          << (wasAuthorized ? "(authorised)" : "(never authorised)");
}

}  // namespace nimbletrace
