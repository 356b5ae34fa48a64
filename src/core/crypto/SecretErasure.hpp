// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nimbletrace {

/// Overwrites a PIN, key or token that is no longer needed, in a way the compiler may not
/// drop, so that memory given back to the allocator (or a stack frame left behind) does not
/// keep another copy of it for a debugger or a memory dump to find.
void eraseSecret(std::string& text);
void eraseSecret(std::optional<std::string>& text);
void eraseSecret(std::vector<std::uint8_t>& bytes);
void eraseSecret(std::span<std::uint8_t> bytes);

}  // namespace nimbletrace
