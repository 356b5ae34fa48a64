// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>

#include "adapters/dbus/ReceiverBusObject.hpp"
#include "adapters/dbus/ReceiverInstance.hpp"
#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

/// The receiver's bus object, serving `endpoint`, when this receiver owns the name; nothing
/// (after a warning on standard error) without a bus.
std::unique_ptr<ReceiverBusObject> publishOnBus(const ReceiverInstance& instance,
                                                ReceiverBusEndpoint& endpoint,
                                                ReceiverService& service,
                                                ReceiverBusObject::Actions actions);

}  // namespace nimbletrace
