// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <memory>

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
/// Main thread only.
class XTestDisplay {
  public:
    /// Connects to `displayName` (nullptr: the one $DISPLAY names); nullptr when the display
    /// cannot be opened or does not offer XTEST.
    static std::unique_ptr<XTestDisplay> open(const char* displayName);

    ~XTestDisplay();
    XTestDisplay(const XTestDisplay&) = delete;
    XTestDisplay& operator=(const XTestDisplay&) = delete;

    _XDisplay* handle() const { return display_; }

    /// True once the connection to the server broke; nothing sent after that arrives anywhere.
    bool isLost() const { return lost_; }

    /// Whether the server is still there, found without a round trip: a server that went away
    /// shows as the end of its input, which is peeked at (one system call); anything else it
    /// sent is read and dropped (this connection asks for no events; errors are swallowed). The
    /// end of input marks the connection lost.
    bool isStillConnected();

    /// Posts XTest motion by (dx, dy) pixels from wherever the pointer is, and sends it at once.
    /// Through XCB: Xlib's flush reads the connection for events after each write, twice, which
    /// a receiver posting hundreds of moves a second has no use for.
    void postRelativeMotion(std::int16_t dx, std::int16_t dy);

  private:
    explicit XTestDisplay(_XDisplay* display);
    static void markLost(_XDisplay* display, void* self);
    void readPendingInput();

    _XDisplay* display_;
    bool lost_ = false;
};

}  // namespace nimbletrace
