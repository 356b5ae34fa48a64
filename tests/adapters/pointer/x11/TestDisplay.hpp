// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdlib>

namespace nimbletrace {

/// A place on the test screen, in pixels.
struct ScreenPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const ScreenPoint&) const = default;
};

/// The private X server the test scripts start; nullptr when the tests run without it.
inline const char* testDisplayName() {
    const char* name = std::getenv("DISPLAY");
    return name != nullptr && *name != '\0' ? name : nullptr;
}

inline constexpr const char* missingTestDisplayMessage =
    "DISPLAY is not set: run the tests through scripts/test, or after sourcing "
    "scripts/lib/test-services.sh and calling start_test_services, which start a private Xvfb";

}  // namespace nimbletrace
