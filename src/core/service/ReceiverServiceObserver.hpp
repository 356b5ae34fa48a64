// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <string>

#include "core/session/SessionEndReason.hpp"
#include "core/trust/DamagedItemReport.hpp"
#include "core/trust/TrustedDeviceRecord.hpp"

namespace nimbletrace {

/// Told when an observable value of the ReceiverService really changes (main thread).
class ReceiverServiceObserver {
  public:
    enum class Property {
        status,
        connectionPIN,
        trustedDeviceRecords,
        hasAccessibilityPermission,
        inputEventCount,
        invertIncomingScrolling,
        pairingWindow,
        advertisingState,
        secretsReadable,
    };

    virtual ~ReceiverServiceObserver() = default;
    virtual void receiverServiceDidChange(Property property) = 0;

    /// A listener became ready and is advertised on `port`.
    virtual void receiverServiceListenerDidBecomeReady(std::uint16_t port) { (void)port; }

    /// A controller from `peer` (its address) paired or resumed; its TLS handshake took
    /// `handshakeSeconds`.
    virtual void receiverServiceSessionDidAuthenticate(const std::string& peer,
                                                       double handshakeSeconds) {
        (void)peer;
        (void)handshakeSeconds;
    }

    /// A new device was paired: it is trusted from now on as `record`.
    virtual void receiverServiceDidPairDevice(const TrustedDeviceRecord& record) { (void)record; }

    /// The pairing window closed because too many pairing attempts failed.
    virtual void receiverServicePairingWindowDidCloseAfterFailedAttempts() {}

    /// A controller's session ended, and why; `peer` is its address.
    virtual void receiverServiceSessionDidEnd(SessionEndReason reason, bool wasAuthorized,
                                              const std::string& peer) {
        (void)reason;
        (void)wasAuthorized;
        (void)peer;
    }

    /// A secret item exists but could not be decoded (see ReceiverService::damagedItems).
    virtual void receiverServiceDidFindDamagedItem(const DamagedItemReport& report) {
        (void)report;
    }

    /// A controller gave the right PIN but its device could not be stored, for `problem`; the
    /// controller was refused as for any failed pairing, and the attempt is not counted.
    virtual void receiverServicePairingCouldNotStoreDevice(const std::string& problem) {
        (void)problem;
    }
};

}  // namespace nimbletrace
