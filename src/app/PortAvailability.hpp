// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>

namespace nimbletrace {

/// Whether a TCP port could be listened on right now, asked the way the listener binds it
/// (all interfaces, IPv6 with IPv4 mapped, address reuse on).
class PortAvailability {
  public:
    /// True when some socket already listens on `port`; false when it is free or the question
    /// cannot be answered here (no socket could be made at all).
    static bool isHeld(std::uint16_t port);
};

}  // namespace nimbletrace
