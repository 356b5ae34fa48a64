// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/service/DiscoveryText.hpp"

namespace nimbletrace {

// Builds the sentences the user reads about network discovery. A reason is matched by its opening
// words alone, so detail that follows a known lead does not affect the choice and is left out of
// the rewritten message.
std::string DiscoveryText::advertisedNameLine(std::string_view name) {
    return "Phones list this computer as \u201c" + std::string(name) + "\u201d.";
}

std::string DiscoveryText::warningDetail(std::string_view reason) {
    if (reason.starts_with(noDaemonLead)) {
        return "The network discovery service (avahi-daemon) is not running. Start it with "
               "\u201csudo systemctl enable --now avahi-daemon\u201d; phones list this computer "
               "as soon as it runs.";
    }
    if (reason.starts_with(noSystemBusLead)) {
        return "The system message bus is not running, so network discovery cannot start. "
               "Restart the computer, or start the system bus and avahi-daemon.";
    }
    if (reason.starts_with(refusedLead)) {
        return "The network discovery service (avahi-daemon) would not announce this computer. "
               "Restart it with \u201csudo systemctl restart avahi-daemon\u201d.";
    }
    // A reason with no known lead, an empty one included, passes through word for word. A lead
    // reworded on one side only would end up here too.
    return std::string(reason);
}

}  // namespace nimbletrace
