// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// nimbletrace-latency-bench: the end-to-end input latency of a running receiver, resumed with
// a trust token. Built with the benchmarks, never installed; see latencyBenchUsage.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LatencyBench.hpp"
#include "LatencyBenchOptions.hpp"
#include "core/common/Uuid.hpp"
#include "core/protocol/NativeTLSConfiguration.hpp"

namespace {

using nimbletrace::NativeTLSConfiguration;
using nimbletrace::bench::LatencyBenchOptions;

constexpr int usageError = 2;
constexpr const char* tokenVariable = "NIMBLETRACE_TOKEN";

std::optional<std::string> token(const LatencyBenchOptions& options) {
    if (const char* value = std::getenv(tokenVariable); value != nullptr && *value != '\0') {
        return std::string(value);
    }
    std::string line;
    if (options.tokenFile) {
        std::ifstream file(*options.tokenFile);
        if (std::getline(file, line) && !line.empty()) {
            return line;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto parsed = nimbletrace::bench::parseLatencyBenchOptions(arguments);
    if (parsed.helpRequested) {
        std::cout << nimbletrace::bench::latencyBenchUsage;
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "nimbletrace-latency-bench: " << parsed.error << "\n"
                  << "Try 'nimbletrace-latency-bench --help'.\n";
        return usageError;
    }
    auto options = *parsed.options;
    const auto secret = token(options);
    if (!secret) {
        std::cerr << "nimbletrace-latency-bench: no token: set " << tokenVariable
                  << " or give a --token-file that holds one\n";
        return usageError;
    }
    if (options.deviceID.empty()) {
        options.deviceID =
            nimbletrace::Uuid::random().value_or(nimbletrace::Uuid{}).uppercaseText();
    }
    const auto credential = NativeTLSConfiguration::Credential::trustedToken(*secret);
    const auto identity = NativeTLSConfiguration::identity(credential);
    return nimbletrace::bench::LatencyBench(options,
                                            {std::string(identity.begin(), identity.end()),
                                             NativeTLSConfiguration::keyData(credential)},
                                            *secret)
        .run();
}
