// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/service/ServicePointerPermission.hpp"

#include <utility>

namespace nimbletrace {

ServicePointerPermission::ServicePointerPermission(PointerPermission& backend,
                                                   std::function<void()> changed)
    : backend_(backend),
      changed_(std::move(changed)),
      granted_(backend.isGranted()),
      unavailableReason_(granted_ ? std::string() : backend.unavailableReason()) {
    // A desktop's consent can be given or withdrawn while nobody asks (a dialog answered later,
    // a sharing session the desktop ends); it is read again whenever the backend says so.
    backend_.setChangeHandler([this] { read(); });
}

ServicePointerPermission::~ServicePointerPermission() {
    backend_.setChangeHandler(nullptr);
}

std::string ServicePointerPermission::stateText() const {
    if (granted_) {
        return "ready";
    }
    return unavailableReason_.empty() ? "unavailable" : "unavailable " + unavailableReason_;
}

void ServicePointerPermission::read() {
    const bool granted = backend_.isGranted();
    asking_.permissionRead(granted);
    auto reason = granted ? std::string() : backend_.unavailableReason();
    // A new reason is news too: the display came back without XTEST, the consent was revoked.
    if (granted != granted_ || reason != unavailableReason_) {
        granted_ = granted;
        unavailableReason_ = std::move(reason);
        changed_();
    }
}

void ServicePointerPermission::request() {
    backend_.request();
    read();
}

void ServicePointerPermission::controllerDidAuthenticate() {
    // Backends that cannot tell a lost display by themselves are asked again here, so the
    // pointer line tells a controller's user why its input would go nowhere.
    read();
    if (asking_.asksWhenControllerAuthenticates(granted_)) {
        request();
    }
}

void ServicePointerPermission::authorizedInputDidArrive() {
    if (asking_.asksAtInput(granted_)) {
        request();
    }
}

}  // namespace nimbletrace
