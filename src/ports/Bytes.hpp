// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <vector>

namespace nimbletrace {

/// Opaque bytes: secret item content, network payloads.
using Bytes = std::vector<std::uint8_t>;

}  // namespace nimbletrace
