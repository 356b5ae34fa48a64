// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/x11/XTestDisplay.hpp"

#include <X11/Xlib-xcb.h>
#include <X11/extensions/XTest.h>
#include <sys/socket.h>
#include <xcb/xtest.h>

#include <cerrno>

#include <algorithm>
#include <mutex>
#include <vector>

// Xlib's interface for extension code, where XESetError (the only per-connection way to catch
// protocol errors) lives. It defines min and max as macros, so it comes after every standard
// header.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace nimbletrace {

namespace {

// The fake input request's detail for motion: relative to where the pointer is.
constexpr std::uint8_t relativeMotion = 1;
// Core pointer events name no device.
constexpr std::uint8_t anyDevice = 0;

// Xlib has one process-wide handler for lost connections, and the default one calls exit(). The
// handler installed here keeps going for this adapter's connections only (their per-connection
// exit handler then marks them lost) and leaves every other connection to the handler it found,
// so other Xlib users in the process (Qt's GLX connection, for one) keep their own behaviour.
// Those may run on other threads, hence the lock.
struct LostConnectionHandling {
    std::mutex mutex;
    std::vector<Display*> ownDisplays;
    XIOErrorHandler previousHandler = nullptr;
};

LostConnectionHandling& lostConnectionHandling() {
    static LostConnectionHandling handling;
    return handling;
}

int handleLostConnection(Display* display) {
    auto& handling = lostConnectionHandling();
    XIOErrorHandler previous = nullptr;
    {
        std::scoped_lock lock(handling.mutex);
        if (std::ranges::find(handling.ownDisplays, display) != handling.ownDisplays.end()) {
            return 0;
        }
        previous = handling.previousHandler;
    }
    return previous != nullptr ? previous(display) : 0;
}

void registerOwnDisplay(Display* display) {
    auto& handling = lostConnectionHandling();
    std::scoped_lock lock(handling.mutex);
    static bool installed = false;
    if (!installed) {
        handling.previousHandler = XSetIOErrorHandler(handleLostConnection);
        installed = true;
    }
    handling.ownDisplays.push_back(display);
}

void unregisterOwnDisplay(Display* display) {
    auto& handling = lostConnectionHandling();
    std::scoped_lock lock(handling.mutex);
    std::erase(handling.ownDisplays, display);
}

// Answering true stops Xlib before it reaches the process-wide error handler.
int swallowProtocolError(Display*, xError*, XExtCodes*, int* handlerResult) {
    *handlerResult = 0;
    return True;
}

bool offersXTest(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    int majorVersion = 0;
    int minorVersion = 0;
    return XTestQueryExtension(display, &eventBase, &errorBase, &majorVersion, &minorVersion) ==
           True;
}

bool swallowProtocolErrors(Display* display) {
    XExtCodes* codes = XAddExtension(display);
    if (codes == nullptr) {
        return false;
    }
    XESetError(display, codes->extension, swallowProtocolError);
    return true;
}

}  // namespace

std::unique_ptr<XTestDisplay> XTestDisplay::open(const char* displayName) {
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr) {
        return nullptr;
    }
    // Owned before the first round trip, so a server that dies right now cannot end the process.
    std::unique_ptr<XTestDisplay> connection(new XTestDisplay(display));
    if (!swallowProtocolErrors(display) || !offersXTest(display) || connection->isLost()) {
        return nullptr;
    }
    return connection;
}

XTestDisplay::XTestDisplay(Display* display) : display_(display) {
    registerOwnDisplay(display_);
    XSetIOErrorExitHandler(display_, markLost, this);
}

XTestDisplay::~XTestDisplay() {
    unregisterOwnDisplay(display_);
    XCloseDisplay(display_);
}

bool XTestDisplay::isStillConnected() {
    if (lost_) {
        return false;
    }
    char byte = 0;
    const ssize_t peeked = recv(ConnectionNumber(display_), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        readPendingInput();  // the end of input, an error or an event: Xlib sorts it out
    }
    return !lost_;
}

void XTestDisplay::postRelativeMotion(std::int16_t dx, std::int16_t dy) {
    xcb_connection_t* connection = XGetXCBConnection(display_);
    xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, relativeMotion, XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, dx, dy, anyDevice);
    if (xcb_flush(connection) <= 0) {
        readPendingInput();  // lets Xlib see the broken connection and mark it lost
    }
}

void XTestDisplay::readPendingInput() {
    for (int queued = XEventsQueued(display_, QueuedAfterReading); queued > 0 && !lost_; --queued) {
        XEvent ignored;
        XNextEvent(display_, &ignored);
    }
}

void XTestDisplay::markLost(Display*, void* self) {
    static_cast<XTestDisplay*>(self)->lost_ = true;
}

}  // namespace nimbletrace
