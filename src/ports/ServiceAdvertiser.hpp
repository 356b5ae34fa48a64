// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nimbletrace {

struct ServiceAdvertisement {
    std::string instanceName;
    std::string type;  // "_nimbletrace._tcp"
    std::uint16_t port = 0;
    std::vector<std::pair<std::string, std::string>> txt;
    bool operator==(const ServiceAdvertisement&) const = default;
};

/// DNS-SD advertisement of the listener. Failures are not reported: without a daemon nothing
/// is advertised, and the advertiser publishes again when one appears.
/// Whether the controllers on the network can find the receiver.
struct AdvertisingState {
    enum class Kind { idle, advertising, unavailable };
    Kind kind = Kind::idle;
    std::string detail;  // advertising: the registered name; unavailable: why, and the remedy
    bool operator==(const AdvertisingState&) const = default;
};

class ServiceAdvertiser {
  public:
    virtual ~ServiceAdvertiser() = default;

    /// Registers what to call, on the main thread, whenever the state changes: registered
    /// (under which name), or impossible (no daemon answers, the registration failed), and
    /// again when it recovers. Backends that cannot tell never call it.
    virtual void setStateHandler(std::function<void(const AdvertisingState&)> handler) {
        (void)handler;
    }

    /// Replaces whatever was advertised before.
    virtual void publish(const ServiceAdvertisement& advertisement) = 0;
    virtual void withdraw() = 0;
};

}  // namespace nimbletrace
