// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// trust_store_fault_driver: runs one trusted device store operation on the file secret store
// under $XDG_DATA_HOME, so that a test can kill the process part-way through. Tokens come in on
// standard input and never go out: reports name a token by its TLS identity, which a
// controller sends in the clear anyway.
//
//   register       reads "<token> <controllerID>" lines and registers each device
//   forget-all     prints "ready", waits for one line on standard input, forgets every device
//   forget <id>    the same for the device with that record id
//   report         prints "record <id> <identity>", "accepted <identity>" and
//                  "revoked <identity>" lines
//
// Exit status: 0 done, 1 the store answered false, 2 a usage or set-up error.

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "adapters/secret_file/FileSecretItemAccess.hpp"
#include "core/common/Uuid.hpp"
#include "core/protocol/NativeTLSConfiguration.hpp"
#include "core/trust/TrustedDeviceStore.hpp"

namespace {

using namespace nimbletrace;

constexpr int done = 0;
constexpr int refused = 1;
constexpr int usageError = 2;

WallInstant wallNow() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return WallInstant::fromUnixSeconds(std::chrono::duration<double>(sinceEpoch).count());
}

std::string identityOf(const std::string& token) {
    const auto identity =
        NativeTLSConfiguration::identity(NativeTLSConfiguration::Credential::trustedToken(token));
    return std::string(identity.begin(), identity.end());
}

int registerDevices(const TrustedDeviceStore& store) {
    std::string line;
    int number = 0;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string token;
        std::string controllerID;
        fields >> token >> controllerID;
        const auto name = "Device " + std::to_string(++number);
        if (!store.registerDevice(token, name, controllerID, wallNow())) {
            return refused;
        }
    }
    return done;
}

/// Waits for the go-ahead, so that a kill lands inside the operation and not in start-up.
void waitForGo() {
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
}

int report(const TrustedDeviceStore& store) {
    for (const auto& record : store.records()) {
        std::cout << "record " << record.id.lowercaseText() << ' ' << identityOf(record.token)
                  << '\n';
    }
    for (const auto& token : store.acceptedTokens()) {
        std::cout << "accepted " << identityOf(token) << '\n';
    }
    for (const auto& token : store.activeRevokedTokens(wallNow())) {
        std::cout << "revoked " << identityOf(token) << '\n';
    }
    std::cout.flush();
    return done;
}

int run(const TrustedDeviceStore& store, std::string_view command, const char* argument) {
    if (command == "register") {
        return registerDevices(store);
    }
    if (command == "report") {
        return report(store);
    }
    if (command == "forget-all") {
        waitForGo();
        return store.revokeAllDevices() ? done : refused;
    }
    if (command == "forget" && argument != nullptr) {
        const auto id = Uuid::parse(argument);
        if (!id) {
            return usageError;
        }
        waitForGo();
        return store.revokeDevice(*id) ? done : refused;
    }
    return usageError;
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = FileSecretItemAccess::defaultFolder();
    if (argc < 2 || !folder) {
        std::cerr << "usage: trust_store_fault_driver register|forget-all|forget ID|report "
                     "(with XDG_DATA_HOME set)\n";
        return usageError;
    }
    FileSecretItemAccess items(*folder);
    const TrustedDeviceStore store(items, TrustedDeviceStoreNames::standard(), wallNow);
    return run(store, argv[1], argc > 2 ? argv[2] : nullptr);
}
