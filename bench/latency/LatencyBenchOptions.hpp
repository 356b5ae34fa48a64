// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbletrace::bench {

/// What the latency bench was asked to measure. The token is never taken from here: the
/// command line is readable by every user of the machine.
struct LatencyBenchOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    std::optional<std::string> tokenFile;
    std::string deviceID;  // empty: a random one
    std::string deviceName = "Latency Bench";
    int moves = 1000;
    int runs = 3;
    int resumes = 20;
    std::optional<int> receiverPid;
    bool flood = true;
};

struct ParsedLatencyBenchOptions {
    std::optional<LatencyBenchOptions> options;  // nothing: see error, or help was asked for
    std::string error;
    bool helpRequested = false;
};

ParsedLatencyBenchOptions parseLatencyBenchOptions(const std::vector<std::string_view>& arguments);

extern const char* const latencyBenchUsage;

}  // namespace nimbletrace::bench
