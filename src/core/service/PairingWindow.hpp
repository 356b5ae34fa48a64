// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>

#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// When the current pairing window ends; nothing means closed. A window whose end has passed
/// counts as closed for every decision.
struct PairingWindow {
    std::optional<WallInstant> endsAt;

    bool isOpen(WallInstant now) const { return endsAt && now < *endsAt; }
    bool operator==(const PairingWindow&) const = default;
};

}  // namespace nimbletrace
