// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>
#include <string>

namespace nimbletrace {

/// Whether this process may post pointer events: the pointer permission.
class PointerPermission {
  public:
    virtual ~PointerPermission() = default;

    /// Reads the permission now.
    virtual bool isGranted() = 0;

    /// Why the permission was missing when isGranted() last answered false, for people ("the
    /// desktop has not given its consent"); empty when it was granted or the backend cannot say.
    virtual std::string unavailableReason() const { return {}; }

    /// Asks the system to let the user grant the permission; the answer comes later.
    virtual void request() = 0;

    /// Registers what to call, on the main thread, when the answer may have changed without
    /// anyone reading it: a consent the desktop gives or withdraws later. The callee reads the
    /// permission again. Backends whose answer only changes when read never call it.
    virtual void setChangeHandler(std::function<void()> handler) { (void)handler; }
};

}  // namespace nimbletrace
