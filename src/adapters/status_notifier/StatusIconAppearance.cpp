// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/status_notifier/StatusIconAppearance.hpp"

#include "core/service/StatusHeadline.hpp"

namespace nimbletrace {
namespace {

const char* iconFor(ReceiverStatus::Kind kind, bool isPairingWindowOpen) {
    switch (kind) {
        case ReceiverStatus::Kind::connected:
            return StatusIconAppearance::connectedIcon;
        case ReceiverStatus::Kind::failed:
            return StatusIconAppearance::attentionIcon;
        case ReceiverStatus::Kind::waiting:
            return isPairingWindowOpen ? StatusIconAppearance::pairingIcon
                                       : StatusIconAppearance::waitingIcon;
        case ReceiverStatus::Kind::stopped:
            break;
    }
    return StatusIconAppearance::waitingIcon;
}

}  // namespace

StatusIconAppearance StatusIconAppearance::of(const ReceiverService& service) {
    return of(service.connectionPIN().has_value(), service.status().kind,
              service.isPairingWindowOpen());
}

StatusIconAppearance StatusIconAppearance::of(bool hasConnectionPIN, ReceiverStatus::Kind kind,
                                              bool isPairingWindowOpen) {
    const auto headline = statusHeadline(hasConnectionPIN, kind, isPairingWindowOpen);
    return {QString::fromLatin1(iconFor(kind, isPairingWindowOpen)),
            kind == ReceiverStatus::Kind::failed,
            QString::fromUtf8(headline.data(), static_cast<qsizetype>(headline.size()))};
}

}  // namespace nimbletrace
