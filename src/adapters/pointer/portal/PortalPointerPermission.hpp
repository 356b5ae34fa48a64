// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>

#include "ports/PointerPermission.hpp"

namespace nimbletrace {

class RemoteDesktopPortalSession;

/// On Wayland the desktop's consent is the permission: granted while a started portal session
/// offers the pointer. A request shows the desktop's consent dialog; the answer, and the desktop
/// closing the session later, reach the service through the change handler at once.
/// Main thread only.
class PortalPointerPermission final : public PointerPermission {
  public:
    explicit PortalPointerPermission(RemoteDesktopPortalSession& session);
    ~PortalPointerPermission() override;

    bool isGranted() override;
    void request() override;
    std::string unavailableReason() const override;
    void setChangeHandler(std::function<void()> handler) override;

  private:
    RemoteDesktopPortalSession& session_;
};

}  // namespace nimbletrace
