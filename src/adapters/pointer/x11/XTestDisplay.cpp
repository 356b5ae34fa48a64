// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/x11/XTestDisplay.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <xcb/xtest.h>

#include <cerrno>

#include <algorithm>
#include <limits>
#include <mutex>
#include <string_view>
#include <vector>

#include "adapters/pointer/x11/XftDpiScale.hpp"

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

// Events handed to XCB per check that the socket takes more: 64 requests of 36 bytes, a small
// part of the room a writable socket has, so the write is taken whole and XCB never waits.
constexpr std::size_t eventsPerWrite = 64;

// Merged motion stays far inside 64 bits however long the server stops reading; anything past
// the protocol's 32767 pixels lands on the same screen edge anyway.
constexpr std::int64_t mergedMotionLimit = std::int64_t{1} << 40;

std::int16_t protocolMotion(std::int64_t pixels) {
    return static_cast<std::int16_t>(
        std::clamp<std::int64_t>(pixels, std::numeric_limits<std::int16_t>::min(),
                                 std::numeric_limits<std::int16_t>::max()));
}

std::int64_t mergedMotion(std::int64_t waiting, std::int64_t added) {
    return std::clamp(std::clamp(waiting, -mergedMotionLimit, mergedMotionLimit) +
                          std::clamp(added, -mergedMotionLimit, mergedMotionLimit),
                      -mergedMotionLimit, mergedMotionLimit);
}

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

// XCB asks the server for an extension's opcode the first time a request of it is made, and
// waits for the answer: asked here, while connecting, so no event has to wait for it.
bool xcbKnowsXTest(Display* display) {
    const xcb_query_extension_reply_t* xtest =
        xcb_get_extension_data(XGetXCBConnection(display), &xcb_test_id);
    return xtest != nullptr && xtest->present != 0;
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

std::unique_ptr<XTestDisplay> XTestDisplay::open(const char* displayName,
                                                 DescriptorWatcher* watcher) {
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr) {
        return nullptr;
    }
    // Owned before the first round trip, so a server that dies right now cannot end the process.
    std::unique_ptr<XTestDisplay> connection(new XTestDisplay(display, watcher));
    if (!swallowProtocolErrors(display) || !offersXTest(display) || !xcbKnowsXTest(display) ||
        connection->isLost()) {
        return nullptr;
    }
    connection->watchDesktopScale();
    return connection;
}

XTestDisplay::XTestDisplay(Display* display, DescriptorWatcher* watcher)
    : display_(display), watcher_(watcher) {
    registerOwnDisplay(display_);
    XSetIOErrorExitHandler(display_, markLost, this);
}

XTestDisplay::~XTestDisplay() {
    watch_.reset();
    // Closing a connection the server dropped can report the loss once more: still ours then.
    XCloseDisplay(display_);
    unregisterOwnDisplay(display_);
}

bool XTestDisplay::isStillConnected() {
    if (lost_) {
        return false;
    }
    // One poll for what the server sent and for room to write, which the move that follows
    // then need not ask for again.
    pollfd socket{ConnectionNumber(display_), POLLIN | POLLOUT, 0};
    const short ready = poll(&socket, 1, 0) == 1 ? socket.revents : 0;
    roomToWrite_ = (ready & POLLOUT) != 0;
    if ((ready & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0) {
        roomToWrite_ = false;  // reading may have Xlib write as well
        readPendingInput();    // the end of input, an error or an event: Xlib sorts it out
    }
    // Asked only while the socket takes a request at once: a server too busy to read must not
    // hold the main thread, and the scale can wait for the next event.
    if (!lost_ && desktopScaleOutdated_ && waiting_.empty() && socketTakesMore()) {
        readDesktopScale();
    }
    return !lost_;
}

void XTestDisplay::postRelativeMotion(std::int64_t dx, std::int64_t dy) {
    if (!lost_) {
        wait({XCB_MOTION_NOTIFY, relativeMotion, dx, dy});
        sendWaiting();
    }
}

void XTestDisplay::postButton(unsigned int xButton, bool press) {
    if (!lost_ && xButton < pressDropped_.size()) {
        wait({press ? std::uint8_t{XCB_BUTTON_PRESS} : std::uint8_t{XCB_BUTTON_RELEASE},
              static_cast<std::uint8_t>(xButton), 0, 0});
        sendWaiting();
    }
}

void XTestDisplay::wait(const FakeInput& event) {
    if (event.type == XCB_MOTION_NOTIFY) {
        if (!waiting_.empty() && waiting_.back().type == XCB_MOTION_NOTIFY) {
            waiting_.back().dx = mergedMotion(waiting_.back().dx, event.dx);
            waiting_.back().dy = mergedMotion(waiting_.back().dy, event.dy);
        } else {
            waiting_.push_back(
                {event.type, event.detail, mergedMotion(0, event.dx), mergedMotion(0, event.dy)});
        }
        return;
    }
    bool& dropped = pressDropped_.at(event.detail);
    if (event.type == XCB_BUTTON_RELEASE && dropped) {
        dropped = false;  // its press never went: neither does the release
        return;
    }
    // A press while one of the same button was dropped goes too: one release ends both.
    if (event.type == XCB_BUTTON_PRESS && (dropped || waitingButtons_ >= maximumWaitingButtons)) {
        dropped = true;
        return;
    }
    waiting_.push_back(event);
    ++waitingButtons_;
}

void XTestDisplay::sendWaiting() {
    xcb_connection_t* connection = XGetXCBConnection(display_);
    while (!waiting_.empty() && !lost_ && socketTakesMore()) {
        for (std::size_t handed = 0; handed < eventsPerWrite && !waiting_.empty(); ++handed) {
            sendNow(waiting_.front());
            if (waiting_.front().type != XCB_MOTION_NOTIFY) {
                --waitingButtons_;
            }
            waiting_.pop_front();
        }
        roomToWrite_ = false;
        if (xcb_flush(connection) <= 0) {
            readPendingInput();  // lets Xlib see the broken connection and mark it lost
        }
    }
    if (lost_) {
        waiting_.clear();
        waitingButtons_ = 0;
    }
    watchForWritable(!waiting_.empty());
}

// Readiness to write, or the error or hang-up that a write then reports at once. Room found by
// isStillConnected() holds until the next write: only this display writes to its socket.
bool XTestDisplay::socketTakesMore() const {
    if (roomToWrite_) {
        return true;
    }
    pollfd socket{ConnectionNumber(display_), POLLOUT, 0};
    return poll(&socket, 1, 0) == 1 && (socket.revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
}

void XTestDisplay::sendNow(const FakeInput& event) {
    xcb_test_fake_input(XGetXCBConnection(display_), event.type, event.detail, XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, protocolMotion(event.dx), protocolMotion(event.dy),
                        anyDevice);
}

void XTestDisplay::watchForWritable(bool waiting) {
    if (watcher_ == nullptr || waiting == watchingWritable_) {
        return;
    }
    if (!watch_) {
        watch_ = watcher_->watch(ConnectionNumber(display_), [this] { sendWaiting(); });
    }
    watch_->setInterest(false, waiting);
    watchingWritable_ = waiting;
}

void XTestDisplay::readPendingInput() {
    for (int queued = XEventsQueued(display_, QueuedAfterReading); queued > 0 && !lost_; --queued) {
        XEvent event;
        XNextEvent(display_, &event);
        desktopScaleOutdated_ =
            desktopScaleOutdated_ ||
            (event.type == PropertyNotify && event.xproperty.atom == resourceManagerAtom_);
    }
}

void XTestDisplay::watchDesktopScale() {
    resourceManagerAtom_ = XInternAtom(display_, "RESOURCE_MANAGER", False);
    XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
    readDesktopScale();
}

// A round trip, but only when the connection opens and after the server itself just told of a
// change: a server that is there to send that answers at once.
void XTestDisplay::readDesktopScale() {
    desktopScaleOutdated_ = false;
    roomToWrite_ = false;
    // In 32-bit units, as the protocol counts; real databases are a few kilobytes.
    constexpr long longestResources = 1L << 18;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* value = nullptr;
    const int read = XGetWindowProperty(display_, DefaultRootWindow(display_), resourceManagerAtom_,
                                        0, longestResources, False, XA_STRING, &type, &format,
                                        &items, &remaining, &value);
    const bool isText = read == Success && value != nullptr && type == XA_STRING && format == 8;
    desktopScale_ = isText ? XftDpiScale::fromResources(
                                 std::string_view(reinterpret_cast<const char*>(value), items))
                           : 1.0;
    if (value != nullptr) {
        XFree(value);
    }
}

void XTestDisplay::markLost(Display*, void* self) {
    static_cast<XTestDisplay*>(self)->lost_ = true;
}

}  // namespace nimbletrace
