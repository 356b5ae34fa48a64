// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <filesystem>
#include <system_error>

namespace nimbletrace {

/// The receiver and its window program find each other by their own file, never through PATH:
/// side by side in the build tree (both are built in src/app), or by the path between their
/// installed folders (bin/ and libexec/nimbletrace/) that the build gives.
struct SiblingPrograms {
    /// The window program, as seen from the receiver.
    static std::filesystem::path windowFromReceiver(std::error_code& error);
    /// The receiver, as seen from the window program.
    static std::filesystem::path receiverFromWindow(std::error_code& error);

    /// The sibling of the program at `self`: the file named `name` beside it when there is one,
    /// else the installed path `installedRelativePath` from its folder.
    static std::filesystem::path sibling(const std::filesystem::path& self, const char* name,
                                         const char* installedRelativePath);
};

}  // namespace nimbletrace
