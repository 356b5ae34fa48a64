// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nimbletrace {

/// The computer's name as people know it: PRETTY_HOSTNAME from machineInfo (systemd's
/// machine-info file), else the host name, else "Mac".
std::string localComputerName(const std::filesystem::path& machineInfo = "/etc/machine-info");

/// The value of one shell-style assignment's right-hand side: quotes removed, escapes
/// resolved. Nothing when the quoting is unbalanced.
std::optional<std::string> unquoteShellValue(std::string_view text);

}  // namespace nimbletrace
