// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbletrace {

/// Standard Base64 (RFC 4648 section 4 alphabet) with "=" padding and no line breaks.
std::string base64Encode(std::span<const std::uint8_t> bytes);

/// Strict standard Base64: only the alphabet, length a multiple of four, at most two "="
/// and only at the end, and unused bits of the last symbol zero. Anything else is nothing.
std::optional<std::vector<std::uint8_t>> base64DecodeStrict(std::string_view text);

}  // namespace nimbletrace
