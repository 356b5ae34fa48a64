// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <string>

#include "core/trust/ConnectionPINStore.hpp"
#include "core/trust/ReceiverIdentityStore.hpp"
#include "core/trust/TrustedDeviceStore.hpp"

namespace nimbletrace {

/// Names of the secret items and the preference, and the listener's port.
struct ReceiverServiceConfiguration {
    TrustedDeviceStoreNames trustedDevices = TrustedDeviceStoreNames::standard();
    std::string pinService = ConnectionPINStore::standardService();
    std::string pinAccount = std::string(ConnectionPINStore::standardAccount);
    std::string identityService = ReceiverIdentityStore::standardService();
    std::string identityAccount = std::string(ReceiverIdentityStore::standardAccount);
    std::uint16_t listenerPort = 0;  // 0: chosen by the system
    /// Which store holds the secrets, as people name it ("secret-service", "file"): shown,
    /// never acted on.
    std::string secretStoreName;

    /// This receiver's own names, the system-chosen port.
    static ReceiverServiceConfiguration standard() { return {}; }
};

}  // namespace nimbletrace
