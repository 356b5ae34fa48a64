// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/service/StatusHeadline.hpp"

namespace nimbletrace {

std::string_view statusHeadline(bool hasConnectionPIN, ReceiverStatus::Kind kind,
                                bool isPairingWindowOpen) {
    if (!hasConnectionPIN) {
        return "Set up Connection PIN";
    }
    switch (kind) {
        case ReceiverStatus::Kind::failed:
            return "Receiver needs attention";
        case ReceiverStatus::Kind::stopped:
            return "Starting receiver";
        case ReceiverStatus::Kind::waiting:
            return isPairingWindowOpen ? "Add Device is open" : "Ready for trusted devices";
        case ReceiverStatus::Kind::connected:
            break;
    }
    return "Connected";
}

}  // namespace nimbletrace
