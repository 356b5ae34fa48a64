// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string_view>

namespace nimbletrace {

/// Reverse-DNS prefix of every secret item's service name, and the name of the data folder.
inline constexpr std::string_view applicationIdentifier = "io.nimbletrace.receiver";

}  // namespace nimbletrace
