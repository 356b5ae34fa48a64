// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "adapters/dbus/ReceiverInstanceLock.hpp"
#include "adapters/dbus/ReceiverPathRegistration.hpp"

class QTimer;

namespace nimbletrace {

class SessionBusDisconnectWatch;

/// One receiver per user: the running receiver holds the instance lock and owns the name
/// io.nimbletrace.Receiver on the session bus. A start takes both before it touches the stores
/// or the network; a second headless start that finds either taken says so and exits 1 (a
/// window start is a client of the running receiver and claims nothing here). The lock keeps
/// holding while the bus is away, so no second receiver starts then.
class ReceiverNameClaim {
  public:
    enum class Outcome {
        claimed,         // this process is the receiver; serve the path
        alreadyRunning,  // another receiver of this user holds the lock or owns the name
        noBus,           // no usable session bus: run, but nothing can control this receiver
    };

    /// While the bus is away, a new connection is tried after this long, doubling up to the
    /// maximum: a restarted bus is found within a second or two, and nothing wakes while the
    /// bus is there.
    static constexpr int firstReconnectDelayMilliseconds = 250;
    static constexpr int maximumReconnectDelayMilliseconds = 2000;

    /// Takes the instance lock, connects to the session bus, publishes `path` and then
    /// claims the name (never queued, never replacing), so that no call can reach the name
    /// before the path exists. `path` outlives the claim.
    static ReceiverNameClaim claim(ReceiverPathRegistration& path);

    // Never moved: once keepClaimed() runs, the watch and the timer call back into this object.
    ReceiverNameClaim(ReceiverNameClaim&&) = delete;
    ReceiverNameClaim& operator=(ReceiverNameClaim&&) = delete;
    ~ReceiverNameClaim();

    Outcome outcome() const { return outcome_; }
    /// Why there is no bus, for the warning a receiver without control prints (noBus only).
    const QString& problem() const { return problem_; }
    /// The connection that owns the name (claimed only).
    QDBusConnection connection() const { return *connection_; }

    /// From now on, when the bus goes away the receiver keeps running, and when it returns the
    /// receiver connects anew, publishes its path and claims its name again, then hands
    /// the new connection to `reclaimed` (claimed only). Each change is said on standard error.
    void keepClaimed(std::function<void(QDBusConnection)> reclaimed);

  private:
    ReceiverNameClaim(Outcome outcome, std::optional<QDBusConnection> connection, QString problem,
                      ReceiverPathRegistration* path, ReceiverInstanceLock lock);

    void watchConnection();
    void busLost();
    void tryToReclaim();
    enum class Reclaim { owned, busAway, takenByOther };
    Reclaim reclaim();

    Outcome outcome_;
    std::optional<QDBusConnection> connection_;
    QString problem_;
    ReceiverPathRegistration* path_;
    ReceiverInstanceLock lock_;
    std::function<void(QDBusConnection)> reclaimed_;
    std::unique_ptr<SessionBusDisconnectWatch> disconnectWatch_;
    std::unique_ptr<QTimer> reconnectTimer_;
    int nextReconnectDelay_ = firstReconnectDelayMilliseconds;
};

}  // namespace nimbletrace
