// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

#include "adapters/dbus/ReceiverBusEndpoint.hpp"

namespace nimbletrace {

/// One receiver per user: the running receiver owns the name io.nimbletrace.Receiver on the
/// session bus. A start claims the name before it touches the stores or the network; a second
/// headless start that finds it taken says so and exits 1 (a window start is a client of the
/// running receiver and claims nothing here).
class ReceiverInstance {
  public:
    enum class Claim {
        claimed,         // this process is the receiver; serve the endpoint
        alreadyRunning,  // another receiver of this user owns the name
        noBus,           // no usable session bus: run, but nothing can control this receiver
    };

    /// Connects to the session bus, publishes `endpoint` and then claims the name (never
    /// queued, never replacing), so that no call can reach the name before the path exists.
    static ReceiverInstance claim(ReceiverBusEndpoint& endpoint);

    Claim outcome() const { return outcome_; }
    /// Why there is no bus, for the warning a receiver without control prints (noBus only).
    const QString& problem() const { return problem_; }
    /// The connection that owns the name (claimed), or that found it taken (alreadyRunning).
    QDBusConnection connection() const { return *connection_; }

  private:
    ReceiverInstance(Claim outcome, std::optional<QDBusConnection> connection, QString problem);

    Claim outcome_;
    std::optional<QDBusConnection> connection_;
    QString problem_;
};

}  // namespace nimbletrace
