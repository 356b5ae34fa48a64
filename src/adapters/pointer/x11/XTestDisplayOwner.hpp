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

class DescriptorWatch;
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
/// An X server that is stopped (or hung) accepts the connection and never answers it: opening
/// the display would hold the main thread until the server runs again. Each opening runs on a
/// thread of its own; the caller waits for it up to `openDeadline` (a server that answers is
/// taken at once, as before), and an opening still unanswered then is handed over on the main
/// thread when it finishes, through the descriptor watcher, and told to the change handler.
/// With a change handler, a server that goes away while nothing is posted is noticed by its
/// socket, and a new one is looked for in the background every `reconnectInterval`, so the
/// pointer is ready again as soon as the display is back, not only at the next input.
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
    /// How long a caller waits for an opening: far beyond a local server's millisecond, short
    /// enough that the bus and the network are served long before anyone gives up on them.
    static constexpr Clock::duration openDeadline = std::chrono::milliseconds(500);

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

    /// An opening has been waiting for the server longer than `openDeadline`: it accepted the
    /// connection and does not answer (stopped, hung).
    bool isWaitingForServer() const;

    /// What to call, on the main thread, when a connection opened or was found lost without
    /// anyone asking. Needs the descriptor watcher; without one nothing is watched.
    void setChangeHandler(std::function<void()> handler);

  private:
    struct Opening;

    void dropLostConnection();
    void connect();
    void startOpening(bool retryUntilOpen);
    bool takeFinishedOpening();
    void openingFinished();
    void watchConnection();
    void connectionReadable();
    void lookForServerInBackground();

    std::optional<std::string> displayName_;
    std::function<Clock::time_point()> now_;
    DescriptorWatcher* watcher_;
    std::unique_ptr<XTestDisplay> display_;
    std::optional<Clock::time_point> nextAttemptAt_;
    std::uint64_t connectionCount_ = 0;
    std::shared_ptr<Opening> opening_;
    std::unique_ptr<DescriptorWatch> openingWatch_;
    std::unique_ptr<DescriptorWatch> connectionWatch_;
    std::function<void()> changeHandler_;
};

}  // namespace nimbletrace
