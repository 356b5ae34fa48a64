#pragma once

#include <cstdint>
#include <string>

#include "core/trust/TrustedDeviceStore.hpp"

namespace nimbletrace {

/// Names of the secret items and the preference, and the listener's port.
struct ReceiverServiceConfiguration {
    TrustedDeviceStoreNames trustedDevices = TrustedDeviceStoreNames::standard();
    std::string pinService;
    std::string pinAccount = "native-pairing-pin";
    std::string identityService;
    std::string identityAccount = "receiver-id";
    std::uint16_t listenerPort = 0;  // 0: chosen by the system

    static ReceiverServiceConfiguration standard();
};

}  // namespace nimbletrace
