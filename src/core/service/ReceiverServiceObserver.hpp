// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>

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
    };

    virtual ~ReceiverServiceObserver() = default;
    virtual void receiverServiceDidChange(Property property) = 0;

    /// A listener became ready and is advertised on `port`.
    virtual void receiverServiceListenerDidBecomeReady(std::uint16_t port) { (void)port; }
};

}  // namespace nimbletrace
