// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/service/StatusHeadline.hpp"

#include "core/service/ReceiverStatusTable.hpp"

namespace nimbletrace {

std::string_view statusHeadline(bool hasConnectionPIN, ReceiverStatus::Kind kind,
                                bool isPairingWindowOpen) {
    if (!hasConnectionPIN) {
        return "Set up Connection PIN";
    }
    if (kind == ReceiverStatus::Kind::waiting && isPairingWindowOpen) {
        return "Add Device is open";
    }
    return ReceiverStatusTable::headline(kind);
}

}  // namespace nimbletrace
