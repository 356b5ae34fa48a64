// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ProcessUsage.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace nimbletrace::bench {

std::optional<std::uint64_t> ProcessUsage::cpuNanoseconds(int pid) {
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
    if (error) {
        return std::nullopt;
    }
    std::uint64_t total = 0;
    for (const auto& task : tasks) {
        // First field: time spent on the CPU, in nanoseconds.
        std::ifstream schedstat(task.path() / "schedstat");
        std::uint64_t running = 0;
        if (schedstat >> running) {
            total += running;
        }
    }
    return total;
}

namespace {

// One "Key: N kB" line of /proc/PID/status.
std::optional<std::uint64_t> statusKilobytes(int pid, std::string_view wanted) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == wanted) {
            std::uint64_t kilobytes = 0;
            if (status >> kilobytes) {
                return kilobytes;
            }
            return std::nullopt;
        }
        status.ignore(4096, '\n');
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> ProcessUsage::residentKilobytes(int pid) {
    return statusKilobytes(pid, "VmRSS:");
}

std::optional<std::uint64_t> ProcessUsage::anonymousKilobytes(int pid) {
    return statusKilobytes(pid, "RssAnon:");
}

}  // namespace nimbletrace::bench
