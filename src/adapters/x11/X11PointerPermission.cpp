// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/x11/X11PointerPermission.hpp"

#include <utility>

#include "adapters/x11/XTestDisplayOwner.hpp"

namespace nimbletrace {

X11PointerPermission::X11PointerPermission(std::shared_ptr<XTestDisplayOwner> display)
    : display_(std::move(display)) {}

bool X11PointerPermission::isGranted() {
    return display_->checkedDisplay() != nullptr;
}

void X11PointerPermission::request() {}

}  // namespace nimbletrace
