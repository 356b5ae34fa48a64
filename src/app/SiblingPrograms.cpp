// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/SiblingPrograms.hpp"

namespace nimbletrace {
namespace {

// Finds the receiver's window program, or the receiver from the window, starting from the running
// executable. Its path comes from Linux's /proc/self/exe, so the working directory plays no part.
// If that link cannot be read, the path is empty and `error` is set, so callers check `error`
// first.
std::filesystem::path siblingOfThisProgram(const char* name, const char* installedRelativePath,
                                           std::error_code& error) {
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return SiblingPrograms::sibling(self, name, installedRelativePath);
}

}  // namespace

std::filesystem::path SiblingPrograms::sibling(const std::filesystem::path& self, const char* name,
                                               const char* installedRelativePath) {
    auto beside = self.parent_path() / name;
    std::error_code ignored;
    // A missing or unreadable file simply counts as not beside this program.
    if (std::filesystem::is_regular_file(beside, ignored)) {
        return beside;
    }
    // Not checked for existence. From /a/bin/x, "../lib/y" gives /a/lib/y; the dots are resolved
    // as text, without following links.
    return (self.parent_path() / installedRelativePath).lexically_normal();
}

std::filesystem::path SiblingPrograms::windowFromReceiver(std::error_code& error) {
    return siblingOfThisProgram("nimbletrace-receiver-window",
                                NIMBLETRACE_WINDOW_PROGRAM_FROM_RECEIVER, error);
}

std::filesystem::path SiblingPrograms::receiverFromWindow(std::error_code& error) {
    return siblingOfThisProgram("nimbletrace-receiver", NIMBLETRACE_RECEIVER_PROGRAM_FROM_WINDOW,
                                error);
}

}  // namespace nimbletrace
