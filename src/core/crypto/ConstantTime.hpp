// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string_view>

namespace nimbletrace {

/// Compares two secrets without an early exit, so the time taken does not tell an attacker
/// how many leading bytes were right. The length itself is not secret.
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace nimbletrace
