// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/portal/PortalScrollDirection.hpp"

namespace nimbletrace {

PortalScrollDirection PortalScrollDirection::forDesktops(std::string_view xdgCurrentDesktop) {
    // Plasma sets XDG_CURRENT_DESKTOP=KDE, and KDE's backend declares UseIn=KDE; a list that
    // names KDE anywhere is taken as KDE's.
    while (!xdgCurrentDesktop.empty()) {
        const auto colon = xdgCurrentDesktop.find(':');
        const auto desktop = xdgCurrentDesktop.substr(0, colon);
        if (desktop == "KDE") {
            return PortalScrollDirection(true);
        }
        if (colon == std::string_view::npos) {
            break;
        }
        xdgCurrentDesktop.remove_prefix(colon + 1);
    }
    return PortalScrollDirection(false);
}

}  // namespace nimbletrace
