// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/x11/X11PointerPermission.hpp"

#include <cstdlib>
#include <utility>

#include "adapters/pointer/x11/XTestDisplayOwner.hpp"

namespace nimbletrace {

// Answers whether pointer input can be posted by asking the shared XTEST display owner, to which
// it also hands the change handler; it keeps no state of its own.
X11PointerPermission::X11PointerPermission(std::shared_ptr<XTestDisplayOwner> display)
    : display_(std::move(display)) {}

bool X11PointerPermission::isGranted() {
    return display_->checkedDisplay() != nullptr;
}

void X11PointerPermission::request() {}

void X11PointerPermission::setChangeHandler(std::function<void()> handler) {
    display_->setChangeHandler(std::move(handler));
}

std::string X11PointerPermission::unavailableReason() const {
    // DISPLAY may be unset, and a std::string must not be built from null, so the fallback name is
    // then empty.
    const char* fromEnvironment = std::getenv("DISPLAY");
    const std::string name =
        display_->displayName().value_or(fromEnvironment != nullptr ? fromEnvironment : "");
    if (display_->isWaitingForServer()) {
        return "display not answering";
    }
    // The order decides the text: a server still being waited for comes first, then a display that
    // had connected before, and last one that never did.
    if (display_->connectionCount() > 0) {
        return "display lost (" + name + " stopped answering; waiting for it to return)";
    }
    return "the X display " + name + " does not open or offers no XTEST";
}

}  // namespace nimbletrace
