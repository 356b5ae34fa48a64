// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string>

#include "core/common/Uuid.hpp"
#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// One controller that paired with this receiver, and the trust token that lets it resume.
struct TrustedDeviceRecord {
    Uuid id;
    std::string name;
    WallInstant createdAt;
    std::optional<WallInstant> lastSeenAt;
    std::string token;
    /// The controller's own device identifier, as lowercase canonical UUID text.
    std::optional<std::string> controllerID;

    bool operator==(const TrustedDeviceRecord&) const = default;
};

}  // namespace nimbletrace
