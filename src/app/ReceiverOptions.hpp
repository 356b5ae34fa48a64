// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/SecretStoreFactory.hpp"

namespace nimbletrace {

enum class PointerBackendChoice { automatic, x11, portal, wlroots, none };

/// What the receiver's command line asked for: the command (mode and verb) and its options.
/// ReceiverCommandLine reads it; ReceiverCommandTable says which command takes which option.
struct ReceiverOptions {
    enum class Mode { window, serve, setPIN, setPort, control, help, version };
    /// What a command for the running receiver asks of it.
    enum class Verb {
        status,
        listDevices,
        openPairing,
        closePairing,
        forget,
        forgetAll,
        invertScrolling,
        watch,
        quit,
        requestPointerPermission
    };

    Mode mode = Mode::window;
    bool openPairingOnStart = false;    // serve --open-pairing-on-start
    Verb verb = Verb::status;           // control only
    std::string deviceID;               // forget ID
    bool invertScrolling = false;       // scrolling on|off
    bool assumeYes = false;             // forget-all --yes, --secret-store S --yes
    bool verbose = false;               // serve or watch: a line per connection too
    std::optional<std::uint16_t> port;  // --port: this run only; else the saved port
    std::uint16_t portToSave = 0;       // set-port N
    SecretStoreKind secretStore = SecretStoreKind::automatic;
    PointerBackendChoice pointer = PointerBackendChoice::automatic;
    bool statusIcon = true;     // --no-status-icon turns it off
    bool notifications = true;  // --no-notifications turns them off
};

}  // namespace nimbletrace
