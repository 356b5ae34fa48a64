// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QVariantMap>
#include <cstdint>

#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

/// The values of the bus interface's properties, read from the service. Only what the window
/// shows: never the PIN, a key or a token.
struct ReceiverBusProperties {
    /// Every property by name. `listeningPort` is the port of the newest ready listener, or 0.
    static QVariantMap read(const ReceiverService& service, std::uint16_t listeningPort);

    /// "stopped", "waiting", "connected" or "failed".
    static QString statusText(ReceiverStatus::Kind kind);
    /// The status the properties describe, as a client of the bus reads it back.
    static ReceiverStatus statusFrom(const QVariantMap& properties);

    static qint64 unixMilliseconds(WallInstant instant);
};

}  // namespace nimbletrace
