// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string_view>

#include "core/service/ReceiverStatus.hpp"

namespace nimbletrace {

/// What the receiver is doing, in the few words every view of it leads with: the status
/// panel's headline and the status icon's title. The first condition that holds wins: no PIN,
/// failed, stopped, waiting with the pairing window open, waiting, connected.
std::string_view statusHeadline(bool hasConnectionPIN, ReceiverStatus::Kind kind,
                                bool isPairingWindowOpen);

}  // namespace nimbletrace
