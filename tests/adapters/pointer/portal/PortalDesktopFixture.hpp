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
#include "adapters/pointer/portal/PortalPointerPermission.hpp"
#include "adapters/pointer/portal/PortalPointerSink.hpp"
#include "adapters/pointer/portal/RemoteDesktopPortalSession.hpp"
#include "support/InMemorySecretItemAccess.hpp"

namespace nimbletrace::testing {

/// The portal pointer backend on the test desktop (mutter with the test portal backend, or KWin
/// with KDE's), with the Wayland client that reads the pointer back. The pointer is parked at
/// (1, 1) by park().
class PortalDesktopFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    /// Whether the tests run on the desktop of that name (see wayland-desktop.sh).
    static bool onDesktop(const char* name);

    /// Whether the desktop's portal backend is the test one, which can be told what to answer
    /// and asked how many sessions it has (mutter's); KDE's grants a program that is not
    /// sandboxed with a notification and nothing to answer.
    static bool hasTestBackend();

    /// A new portal session, sink and permission in place of the old ones, as a restarted
    /// receiver has: the old session ends, and the new one has no consent yet.
    void renewPortalSession();

    /// Asks for consent, which the desktop gives; true once the session offers the pointer.
    bool grant();

    /// Puts the pointer at (1, 1) and forgets the events so far. The compositor's virtual
    /// pointer appears with the session's first event, and the first enter after that may carry
    /// wrong coordinates; moving far past the corner and back gives a known place.
    void park();

    /// Where a client of the test desktop sees a pointer position, in 1/256 px. KWin 5.27 keeps
    /// the fractions of the pointer's position but tells its clients the position rounded to
    /// whole pixels (seen: 2.5 px arrives as 3, 17.4 px as 17); mutter tells it exactly.
    static std::int64_t seen(double pixels);

    /// The sum of the axis values of one axis (0 vertical, 1 horizontal), in 1/256 px.
    static std::int64_t axisSum(const std::vector<WaylandPointerEvent>& events, int axis);

    InMemorySecretItemAccess secrets;
    std::unique_ptr<RemoteDesktopPortalSession> session;
    std::unique_ptr<PortalPointerSink> sink;
    std::unique_ptr<PortalPointerPermission> permission;
    std::unique_ptr<WaylandPointerLog> pointerLog;
};

/// One wl_fixed coordinate from pixels.
constexpr std::int64_t fixed(double pixels) {
    return static_cast<std::int64_t>(pixels * 256);
}

}  // namespace nimbletrace::testing
