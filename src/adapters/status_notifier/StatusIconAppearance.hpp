// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QString>

#include "core/ApplicationIdentifier.hpp"
#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

/// How the status icon shows the receiver: the theme icon for its state, the item's status
/// and the headline it says. The icon follows the status alone, as the window's headline
/// symbol does; the headline also says when no PIN is set. The item asks for attention when
/// the receiver failed or when phones cannot find it, and `discovery` says which name phones
/// list, or why they cannot find the computer.
struct StatusIconAppearance {
    static constexpr const char* waitingIcon = waitingIconName.data();
    static constexpr const char* pairingIcon = pairingIconName.data();
    static constexpr const char* connectedIcon = connectedIconName.data();
    static constexpr const char* attentionIcon = attentionIconName.data();

    QString iconName;
    bool needsAttention = false;
    QString headline;
    QString discovery;

    static StatusIconAppearance of(const ReceiverService& service);
    static StatusIconAppearance of(bool hasConnectionPIN, ReceiverStatus::Kind kind,
                                   bool isPairingWindowOpen);
    /// The same, and what the advertiser says.
    static StatusIconAppearance of(bool hasConnectionPIN, ReceiverStatus::Kind kind,
                                   bool isPairingWindowOpen, const AdvertisingState& advertising);

    bool operator==(const StatusIconAppearance&) const = default;
};

}  // namespace nimbletrace
