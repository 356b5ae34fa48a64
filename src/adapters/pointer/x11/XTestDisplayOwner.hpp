// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nimbletrace {

class DescriptorWatcher;
class XTestDisplay;

/// The one X connection that the pointer sink and the pointer permission share, so that the
/// permission reads as granted exactly while the sink can post.
///
/// X servers come and go under a running receiver: the session logs out and in again, the
/// server crashes and is restarted. A connection the server dropped is replaced by a fresh one
/// the next time the sink or the permission asks for it, so both follow the new server; while
/// no server answers, both see that nothing can be posted.
///
/// A failed connection attempt costs about a millisecond (Xlib reads the authority file, looks
/// up the host and tries TCP after the local socket), and a controller may send hundreds of
/// events a second while the server is down: after a failed attempt, events wait
/// `reconnectInterval` before the next one. A permission read always tries at once; it comes
/// from the user.
///
/// Main thread only.
class XTestDisplayOwner {
  public:
    using Clock = std::chrono::steady_clock;

    /// Short next to the second or more an X server takes to start, so the pointer is back
    /// about as soon as a desktop could show it.
    static constexpr Clock::duration reconnectInterval = std::chrono::milliseconds(250);

    /// `displayName` absent: the display $DISPLAY names. Connects at the first use. `now` is the
    /// clock that spaces connection attempts; tests pass their own. `watcher` (may be nullptr)
    /// tells each connection when a socket that took no more events is writable again.
    explicit XTestDisplayOwner(std::optional<std::string> displayName = std::nullopt,
                               std::function<Clock::time_point()> now = Clock::now,
                               DescriptorWatcher* watcher = nullptr);
    ~XTestDisplayOwner();
    XTestDisplayOwner(const XTestDisplayOwner&) = delete;
    XTestDisplayOwner& operator=(const XTestDisplayOwner&) = delete;

    /// The connection to post on, reopened first when the last one was lost (unless an attempt
    /// failed less than `reconnectInterval` ago); nullptr while the display cannot be reached or
    /// does not offer XTEST. Sends nothing to a live connection, so a server that went away is
    /// noticed only once something is sent to it.
    XTestDisplay* display();

    /// Like display(), but first looks for the end of the server's input on a connection that
    /// looks alive, so a server that went away while nothing was sent is noticed now, and a new
    /// one is tried at once. Never waits for the server: one that is stopped still counts.
    XTestDisplay* checkedDisplay();

    /// Counts the connections made so far: a user that keeps state about the server (where the
    /// pointer is) sees from a changed count that the connection it learnt it on was replaced.
    std::uint64_t connectionCount() const { return connectionCount_; }

    /// The display asked for; nothing means $DISPLAY.
    const std::optional<std::string>& displayName() const { return displayName_; }

  private:
    void dropLostConnection();
    void connect();

    std::optional<std::string> displayName_;
    std::function<Clock::time_point()> now_;
    DescriptorWatcher* watcher_;
    std::unique_ptr<XTestDisplay> display_;
    std::optional<Clock::time_point> nextAttemptAt_;
    std::uint64_t connectionCount_ = 0;
};

}  // namespace nimbletrace
