// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>
#include <string_view>

namespace nimbletrace {

/// What the window and the status icon say about discovery: the name phones list, or why they
/// cannot find the computer and what the user can do about it. The advertiser's reasons begin
/// with one of the leads below (its own terminal wording), which these texts put in the
/// user's words.
struct DiscoveryText {
    static constexpr std::string_view noDaemonLead = "no Avahi daemon answers";
    static constexpr std::string_view noSystemBusLead = "the system bus cannot be reached";
    static constexpr std::string_view refusedLead = "Avahi refused to register the service";

    static constexpr std::string_view warningHeadline = "Phones cannot find this computer";

    /// "Phones list this computer as “Desk”."
    static std::string advertisedNameLine(std::string_view name);

    /// The cause and the remedy for an advertiser's reason; a reason of another shape is given
    /// as it is.
    static std::string warningDetail(std::string_view reason);
};

}  // namespace nimbletrace
