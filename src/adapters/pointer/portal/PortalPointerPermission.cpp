// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/portal/PortalPointerPermission.hpp"

#include <utility>

#include "adapters/pointer/portal/RemoteDesktopPortalSession.hpp"

namespace nimbletrace {

PortalPointerPermission::PortalPointerPermission(RemoteDesktopPortalSession& session)
    : session_(session) {}

PortalPointerPermission::~PortalPointerPermission() {
    session_.setConsentChangeHandler(nullptr);
}

bool PortalPointerPermission::isGranted() {
    return session_.offersPointer();
}

std::string PortalPointerPermission::unavailableReason() const {
    return "portal consent not given or revoked (ask with request-pointer-permission)";
}

void PortalPointerPermission::request() {
    session_.requestConsent();
}

void PortalPointerPermission::setChangeHandler(std::function<void()> handler) {
    session_.setConsentChangeHandler(std::move(handler));
}

}  // namespace nimbletrace
