// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <filesystem>
#include <system_error>

namespace nimbletrace {

/// The receiver and its window program find each other beside their own files, by the path
/// between the two that the build gives (the same in the build tree as once installed), never
/// through PATH.
struct SiblingPrograms {
    /// The window program, as seen from the receiver.
    static std::filesystem::path windowFromReceiver(std::error_code& error);
    /// The receiver, as seen from the window program.
    static std::filesystem::path receiverFromWindow(std::error_code& error);
};

}  // namespace nimbletrace
