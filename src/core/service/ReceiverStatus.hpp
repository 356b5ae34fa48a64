// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>

#include "core/common/Uuid.hpp"

namespace nimbletrace {

/// What the receiver is doing now, as shown to the user.
struct ReceiverStatus {
    enum class Kind { connected, failed, stopped, waiting };

    Kind kind = Kind::stopped;
    Uuid deviceID;        // connected only
    std::string name;     // connected only
    std::string message;  // failed only

    static ReceiverStatus connected(Uuid deviceID, std::string name) {
        return {Kind::connected, deviceID, std::move(name), {}};
    }
    static ReceiverStatus failed(std::string message) {
        return {Kind::failed, {}, {}, std::move(message)};
    }
    static ReceiverStatus stopped() { return {}; }
    static ReceiverStatus waiting() { return {Kind::waiting, {}, {}, {}}; }

    bool operator==(const ReceiverStatus&) const = default;
};

}  // namespace nimbletrace
