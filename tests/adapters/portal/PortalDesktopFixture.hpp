// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PortalTestBackend.hpp"
#include "WaylandPointerLog.hpp"
#include "adapters/portal/PortalPointerPermission.hpp"
#include "adapters/portal/PortalPointerSink.hpp"
#include "adapters/portal/RemoteDesktopPortalSession.hpp"
#include "support/InMemorySecretItemAccess.hpp"

namespace nimbletrace::testing {

/// The portal pointer backend on the test desktop, with the Wayland client that reads the
/// pointer back. The pointer is parked at (1, 1) by park().
class PortalDesktopFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    /// Asks for consent, which the test backend gives; true once the session offers the pointer.
    bool grant();

    /// Puts the pointer at (1, 1) and forgets the events so far. The compositor's virtual
    /// pointer appears with the session's first event, and the first enter after that may carry
    /// wrong coordinates; moving far past the corner and back gives a known place.
    void park();

    /// The sum of the axis values of one axis (0 vertical, 1 horizontal), in 1/256 px.
    static std::int64_t axisSum(const std::vector<WaylandPointerEvent>& events, int axis);

    InMemorySecretItemAccess secrets;
    std::unique_ptr<RemoteDesktopPortalSession> session;
    std::unique_ptr<PortalPointerSink> sink;
    std::unique_ptr<PortalPointerPermission> permission;
    std::unique_ptr<WaylandPointerLog> pointerLog;
};

/// The events as text, for failure messages.
std::string describe(const std::vector<WaylandPointerEvent>& events);

/// One wl_fixed coordinate from pixels.
constexpr std::int64_t fixed(double pixels) {
    return static_cast<std::int64_t>(pixels * 256);
}

}  // namespace nimbletrace::testing
