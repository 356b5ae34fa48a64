// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace nimbletrace {

using Sha256Digest = std::array<std::uint8_t, 32>;

/// SHA-256 of bytes.
Sha256Digest sha256(std::span<const std::uint8_t> bytes);

/// SHA-256 of a text's bytes (UTF-8 as stored).
Sha256Digest sha256(std::string_view text);

}  // namespace nimbletrace
