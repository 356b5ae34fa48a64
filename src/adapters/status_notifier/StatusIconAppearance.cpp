// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/status_notifier/StatusIconAppearance.hpp"

#include "core/service/DiscoveryText.hpp"
#include "core/service/StatusHeadline.hpp"

namespace nimbletrace {
namespace {

// Turns the receiver's state into what the tray icon shows: a theme icon, an attention flag, a
// headline and a discovery line. The overload taking the service reads four values from it and
// hands them to the one with the advertising state, which builds on the plain overload and then
// adds what advertising changes. Nothing is stored here, so a caller asks again after a change.
const char* iconFor(ReceiverStatus::Kind kind, bool isPairingWindowOpen) {
    switch (kind) {
        case ReceiverStatus::Kind::connected:
            return StatusIconAppearance::connectedIcon;
        case ReceiverStatus::Kind::failed:
            return StatusIconAppearance::attentionIcon;
        // The pairing window matters in this case alone: while it is open, a connected receiver
        // still gets connectedIcon and a failed one attentionIcon.
        case ReceiverStatus::Kind::waiting:
            return isPairingWindowOpen ? StatusIconAppearance::pairingIcon
                                       : StatusIconAppearance::waitingIcon;
        case ReceiverStatus::Kind::stopped:
            break;
    }
    return StatusIconAppearance::waitingIcon;
}

// An empty result means there is nothing to tell, and the tooltip then leaves the line out.
QString discoveryOf(const AdvertisingState& advertising) {
    switch (advertising.kind) {
        case AdvertisingState::Kind::advertising:
            return QString::fromStdString(DiscoveryText::advertisedNameLine(advertising.detail));
        case AdvertisingState::Kind::unavailable:
            return QString::fromUtf8(
                       DiscoveryText::warningHeadline.data(),
                       static_cast<qsizetype>(DiscoveryText::warningHeadline.size())) +
                   QStringLiteral(": ") +
                   QString::fromStdString(DiscoveryText::warningDetail(advertising.detail));
        case AdvertisingState::Kind::idle:
            break;
    }
    return {};
}

}  // namespace

// Passes on just whether a PIN is set, so the PIN itself stays out of the appearance.
StatusIconAppearance StatusIconAppearance::of(const ReceiverService& service) {
    return of(service.connectionPIN().has_value(), service.status().kind,
              service.isPairingWindowOpen(), service.advertisingState());
}

StatusIconAppearance StatusIconAppearance::of(bool hasConnectionPIN, ReceiverStatus::Kind kind,
                                              bool isPairingWindowOpen,
                                              const AdvertisingState& advertising) {
    auto appearance = of(hasConnectionPIN, kind, isPairingWindowOpen);
    // Keeps a failure's attention and adds the advertiser's: waiting with advertising unavailable
    // still shows waitingIcon, but needsAttention becomes true.
    appearance.needsAttention =
        appearance.needsAttention || advertising.kind == AdvertisingState::Kind::unavailable;
    appearance.discovery = discoveryOf(advertising);
    return appearance;
}

StatusIconAppearance StatusIconAppearance::of(bool hasConnectionPIN, ReceiverStatus::Kind kind,
                                              bool isPairingWindowOpen) {
    const auto headline = statusHeadline(hasConnectionPIN, kind, isPairingWindowOpen);
    // Filled by position, so the values must follow the member order.
    return {QString::fromLatin1(iconFor(kind, isPairingWindowOpen)),
            kind == ReceiverStatus::Kind::failed,
            QString::fromUtf8(headline.data(), static_cast<qsizetype>(headline.size())),
            {}};
}

}  // namespace nimbletrace
