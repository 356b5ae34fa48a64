// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/SiblingPrograms.hpp"

namespace nimbletrace {
namespace {

std::filesystem::path besideThisProgram(const char* relativePath, std::error_code& error) {
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return (self.parent_path() / relativePath).lexically_normal();
}

}  // namespace

std::filesystem::path SiblingPrograms::windowFromReceiver(std::error_code& error) {
    return besideThisProgram(NIMBLETRACE_WINDOW_PROGRAM_FROM_RECEIVER, error);
}

std::filesystem::path SiblingPrograms::receiverFromWindow(std::error_code& error) {
    return besideThisProgram(NIMBLETRACE_RECEIVER_PROGRAM_FROM_WINDOW, error);
}

}  // namespace nimbletrace
