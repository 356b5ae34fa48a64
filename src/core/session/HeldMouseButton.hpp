// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>

namespace nimbletrace {

/// The button a controller holds down, so it can be released if the session ends mid-drag.
struct HeldMouseButton {
    std::optional<std::int64_t> button;
};

}  // namespace nimbletrace
