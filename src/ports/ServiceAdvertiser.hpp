// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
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
class ServiceAdvertiser {
  public:
    virtual ~ServiceAdvertiser() = default;

    /// Replaces whatever was advertised before.
    virtual void publish(const ServiceAdvertisement& advertisement) = 0;
    virtual void withdraw() = 0;
};

}  // namespace nimbletrace
