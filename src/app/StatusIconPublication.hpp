// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>
#include <memory>

#include "adapters/dbus/ReceiverNameClaim.hpp"
#include "adapters/status_notifier/StatusNotifierIcon.hpp"
#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

/// The background receiver's status icon, on the bus connection that owns the receiver's
/// name; nothing when this receiver has no such connection. Its "Open" calls `openWindow`;
/// `quit` ends the receiver.
std::unique_ptr<StatusNotifierIcon> publishStatusIcon(const ReceiverNameClaim& instance,
                                                      ReceiverService& service,
                                                      std::function<void()> openWindow,
                                                      std::function<void()> quit);

}  // namespace nimbletrace
