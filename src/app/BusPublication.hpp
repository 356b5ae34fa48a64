// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>

#include "adapters/dbus/ReceiverBusObject.hpp"
#include "adapters/dbus/ReceiverNameClaim.hpp"
#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

/// The receiver's bus object, serving `path`, when this receiver owns the name; nothing
/// (after a warning on standard error) without a bus.
std::unique_ptr<ReceiverBusObject> publishOnBus(const ReceiverNameClaim& instance,
                                                ReceiverPathRegistration& path,
                                                ReceiverService& service,
                                                ReceiverBusObject::Actions actions);

}  // namespace nimbletrace
