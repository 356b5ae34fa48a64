// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>

#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// A revoked trust token, kept until it expires so a controller still holding it can be told
/// to pair again rather than failing its secure handshake.
struct RevokedDeviceTokenRecord {
    std::string token;
    WallInstant expiresAt;

    bool operator==(const RevokedDeviceTokenRecord&) const = default;
};

}  // namespace nimbletrace
