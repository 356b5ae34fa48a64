// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/wlroots/WlrootsPointerPermission.hpp"

#include <utility>

#include "adapters/pointer/wlroots/WlrootsVirtualPointer.hpp"

namespace nimbletrace {

WlrootsPointerPermission::WlrootsPointerPermission(WlrootsVirtualPointer& pointer)
    : pointer_(pointer) {}

WlrootsPointerPermission::~WlrootsPointerPermission() {
    pointer_.setChangeHandler(nullptr);
}

bool WlrootsPointerPermission::isGranted() {
    return pointer_.isReady();
}

std::string WlrootsPointerPermission::unavailableReason() const {
    return "the compositor offers no virtual pointer (or its display is gone)";
}

void WlrootsPointerPermission::request() {
    pointer_.connectNow();
}

void WlrootsPointerPermission::setChangeHandler(std::function<void()> handler) {
    pointer_.setChangeHandler(std::move(handler));
}

}  // namespace nimbletrace
