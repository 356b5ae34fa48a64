// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>

namespace nimbletrace::testing {

/// The test desktop's portal backend (portal-test-backend.py), which stands in for the
/// consent dialog: what it answers, how often it was asked, and the desktop's "stop sharing".
class PortalTestBackend {
  public:
    /// What the next consent dialogs answer; true until set otherwise.
    static bool setConsent(bool granted);
    /// Ends every session from the desktop's side.
    static bool stopSessions();
    /// How many consent dialogs were shown so far.
    static std::uint32_t consentDialogs();
    /// How many sessions are open; each has a virtual pointer device in the compositor.
    static std::uint32_t sessionCount();

    /// How many NotifyPointerAxis calls so far ended a scroll series (option `finish`).
    static std::uint32_t axisFinishes();
};

}  // namespace nimbletrace::testing
