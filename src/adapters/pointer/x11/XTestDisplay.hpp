// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "ports/DescriptorWatcher.hpp"

// Xlib's connection type, named without including Xlib.h, whose macros (None, Bool, Status...)
// clash with other headers.
struct _XDisplay;

namespace nimbletrace {

/// One Xlib connection to an X display that offers the XTEST extension.
///
/// Xlib's default handlers end the whole process on any protocol error and when the server goes
/// away (the session ends, the server crashes). Neither may take the receiver down: protocol
/// errors on this connection are swallowed, because fake input has nobody to report them to, and
/// a lost server only marks the connection lost, after which its owner stops using it.
///
/// Fake input never waits for the server. XCB writes everything it holds before a flush
/// returns, and waits for the socket as long as that takes: a server that is stopped, or too
/// busy to read, would hold the receiver's main thread with it. So events go to XCB only while
/// the socket takes more without waiting (a small write to a writable socket is taken whole),
/// and otherwise wait here in order: motion that follows motion is added to it, the sum kept
/// whatever its size, and button events queue behind it. They go as soon as the socket is
/// writable again, which the descriptor watcher reports; without one, at the next event posted.
///
/// The connection asks for one kind of event: property changes on the root window, to hear of a
/// changed resource database and with it the desktop's scale.
///
/// Main thread only.
class XTestDisplay {
  public:
    /// Connects to `displayName` (nullptr: the one $DISPLAY names); nullptr when the display
    /// cannot be opened or does not offer XTEST. `watcher` (may be nullptr) says when a socket
    /// that took no more is writable again.
    static std::unique_ptr<XTestDisplay> open(const char* displayName,
                                              DescriptorWatcher* watcher = nullptr);

    ~XTestDisplay();
    XTestDisplay(const XTestDisplay&) = delete;
    XTestDisplay& operator=(const XTestDisplay&) = delete;

    _XDisplay* handle() const { return display_; }

    /// True once the connection to the server broke; nothing sent after that arrives anywhere.
    bool isLost() const { return lost_; }

    /// Whether the server is still there, found without a round trip: a server that went away
    /// shows as the end of its input, which is polled for together with room to write (one
    /// system call, which a post right after then does not repeat); anything else it sent is
    /// read (a changed resource database is read again, errors are swallowed). The end of input
    /// marks the connection lost.
    bool isStillConnected();

    /// Posts XTest motion by (dx, dy) pixels from wherever the pointer is when the server gets
    /// it. Motion the protocol cannot carry in one request (past 32767 pixels) is held at that
    /// limit, which is past every edge of any X screen.
    void postRelativeMotion(std::int64_t dx, std::int64_t dy);

    /// Posts a press or release of the X pointer button `xButton` (1 to 7).
    void postButton(unsigned int xButton, bool press);

    /// The desktop's scale, from the Xft.dpi resource (see XftDpiScale): read when the connection
    /// opens and again by isStillConnected() once the server said the resource database changed
    /// and the socket takes the request at once.
    double desktopScale() const { return desktopScale_; }

    /// Events waiting for the socket to take more, motion merged into one.
    std::size_t waitingEvents() const { return waiting_.size(); }

    /// Button events that may wait; past this, new presses are dropped with their releases
    /// (motion is never dropped, and a release whose press waits is always kept).
    static constexpr std::size_t maximumWaitingButtons = 4096;

  private:
    struct FakeInput {
        std::uint8_t type;    // XCB_MOTION_NOTIFY, XCB_BUTTON_PRESS or XCB_BUTTON_RELEASE
        std::uint8_t detail;  // relative motion, or the button
        std::int64_t dx;
        std::int64_t dy;
    };

    XTestDisplay(_XDisplay* display, DescriptorWatcher* watcher);
    static void markLost(_XDisplay* display, void* self);
    void readPendingInput();
    void watchDesktopScale();
    void readDesktopScale();
    void wait(const FakeInput& event);
    void sendWaiting();
    bool socketTakesMore() const;
    void sendNow(const FakeInput& event);
    void watchForWritable(bool waiting);

    _XDisplay* display_;
    DescriptorWatcher* watcher_;
    std::unique_ptr<DescriptorWatch> watch_;
    std::deque<FakeInput> waiting_;
    std::size_t waitingButtons_ = 0;
    std::array<bool, 8> pressDropped_{};  // by X button: its release goes too
    bool watchingWritable_ = false;
    bool lost_ = false;
    bool roomToWrite_ = false;  // polled by isStillConnected(), and nothing written since
    unsigned long resourceManagerAtom_ = 0;
    double desktopScale_ = 1.0;
    bool desktopScaleOutdated_ = false;  // the resource database changed since it was read
};

}  // namespace nimbletrace
