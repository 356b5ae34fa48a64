// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QString>

#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

/// How the status icon shows the receiver: the theme icon for its state, the item's status
/// and the headline it says. The icon follows the status alone, as the window's headline
/// symbol does; the headline also says when no PIN is set.
struct StatusIconAppearance {
    static constexpr const char* waitingIcon = "io.nimbletrace.receiver-waiting-symbolic";
    static constexpr const char* pairingIcon = "io.nimbletrace.receiver-pairing-symbolic";
    static constexpr const char* connectedIcon = "io.nimbletrace.receiver-connected-symbolic";
    static constexpr const char* attentionIcon = "io.nimbletrace.receiver-attention-symbolic";

    QString iconName;
    bool needsAttention = false;
    QString headline;

    static StatusIconAppearance of(const ReceiverService& service);
    static StatusIconAppearance of(bool hasConnectionPIN, ReceiverStatus::Kind kind,
                                   bool isPairingWindowOpen);

    bool operator==(const StatusIconAppearance&) const = default;
};

}  // namespace nimbletrace
