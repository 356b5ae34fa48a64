// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>

#include "ports/PointerPermission.hpp"

namespace nimbletrace {

class WlrootsVirtualPointer;

/// On a wlroots compositor nobody is asked: any client of the session's display may make a
/// virtual pointer. The permission is granted while the compositor offers the manager and the
/// pointer was made; it goes off when the compositor goes away and on again when it returns,
/// and those changes reach the service through the change handler at once. Main thread only.
class WlrootsPointerPermission final : public PointerPermission {
  public:
    explicit WlrootsPointerPermission(WlrootsVirtualPointer& pointer);
    ~WlrootsPointerPermission() override;

    bool isGranted() override;
    /// Connects now if the display was not reached, instead of waiting for the next retry.
    void request() override;
    std::string unavailableReason() const override;
    void setChangeHandler(std::function<void()> handler) override;

  private:
    WlrootsVirtualPointer& pointer_;
};

}  // namespace nimbletrace
