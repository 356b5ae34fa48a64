// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <span>

namespace nimbletrace {

/// Fills bytes from the system's cryptographic random source; false when it cannot.
bool fillSecureRandom(std::span<std::uint8_t> bytes);

}  // namespace nimbletrace
