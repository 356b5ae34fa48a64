// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbletrace::controller {

/// One receiver found by DNS-SD.
struct DiscoveredReceiver {
    std::string instanceName;
    std::string host;  // numeric address to connect to
    std::uint16_t port = 0;
    std::string receiverID;  // the TXT record's "id"; empty when the record has none
};

/// Finds receivers (service type _nimbletrace._tcp) through the Avahi daemon, on this thread.
class ReceiverBrowser {
  public:
    struct Result {
        std::vector<DiscoveredReceiver> receivers;
        std::string errorText;  // set when the daemon could not be asked at all
    };

    /// Everything the daemon knows now: waits until it says it has reported all it has cached,
    /// and every found service has been resolved (or `timeout` has passed).
    static Result browse(std::chrono::milliseconds timeout);

    /// Waits up to `timeout` for a receiver that `wanted` picks, which may appear while
    /// waiting (a receiver rebuilding its listener advertises anew). The result holds every
    /// receiver found by then.
    static Result waitFor(const std::function<bool(const DiscoveredReceiver&)>& wanted,
                          std::chrono::milliseconds timeout);

    struct Found {
        std::optional<DiscoveredReceiver> receiver;
        std::string errorText;  // why there is none, for a person
    };

    /// The one receiver whose ID (any letter case) or instance name is `wanted`, waiting up
    /// to `timeout` for it to appear. Two receivers of that name are an error: IDs are unique.
    static Found find(std::string_view wanted, std::chrono::milliseconds timeout);
};

}  // namespace nimbletrace::controller
