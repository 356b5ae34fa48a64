// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ScreenCoveringWindow.hpp"

#include <X11/extensions/XTest.h>

#include <poll.h>

namespace nimbletrace {

namespace {

// StructureNotifyMask is here for the MapNotify that open() waits for; the other masks select the
// pointer events the tests read. Without it that wait would run to its timeout and open() would
// return nullptr.
constexpr long recordedEvents =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;

}  // namespace

std::unique_ptr<ScreenCoveringWindow> ScreenCoveringWindow::open() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                            DisplayWidth(display, screen), DisplayHeight(display, screen), 0,
                            BlackPixel(display, screen), WhitePixel(display, screen));
    // From here the object owns both the connection and the window, so a failed wait below
    // releases them through the destructor.
    std::unique_ptr<ScreenCoveringWindow> shown(new ScreenCoveringWindow(display, window));
    // Events are selected before mapping: the server sends only what is selected when an event
    // occurs, so a MapNotify could otherwise be missed.
    XSelectInput(display, window, recordedEvents);
    XMapRaised(display, window);
    const auto mapped =
        shown->eventsThrough([](const XEvent& event) { return event.type == MapNotify; });
    // The explicit move is needed because a conditional expression does not move a local
    // implicitly, and a unique_ptr cannot be copied.
    return mapped ? std::move(shown) : nullptr;
}

ScreenCoveringWindow::ScreenCoveringWindow(Display* display, Window window)
    : display_(display), window_(window) {}

ScreenCoveringWindow::~ScreenCoveringWindow() {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

// One deadline covers the whole call, so a stream of events that `isLast` rejects cannot prolong
// it. On a timeout the events read so far are gone: they have left Xlib's queue and are not
// returned.
std::optional<std::vector<XEvent>> ScreenCoveringWindow::eventsThrough(
    const std::function<bool(const XEvent&)>& isLast) {
    const auto deadline = std::chrono::steady_clock::now() + eventTimeout;
    std::vector<XEvent> events;
    while (const auto event = nextEvent(deadline)) {
        events.push_back(*event);
        if (isLast(*event)) {
            return events;
        }
    }
    return std::nullopt;
}

// The queue is checked before the clock, so an event that has already arrived is returned even
// when the deadline has passed.
std::optional<XEvent> ScreenCoveringWindow::nextEvent(
    std::chrono::steady_clock::time_point deadline) {
    XFlush(display_);
    while (XPending(display_) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast truncates, so 0.9 ms left counts as 0 and ends the wait. A negative count must
        // not reach poll(), which would take it as no time limit.
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        // The result is not needed: after a timeout, a signal or data that holds no event, the
        // loop looks at the queue and the clock again.
        poll(&connection, 1, static_cast<int>(left.count()));
    }
    XEvent event;
    XNextEvent(display_, &event);
    return event;
}

void ScreenCoveringWindow::discardEvents() {
    // The round trip first brings in the events of everything the server handled before it; True
    // then empties the whole queue.
    XSync(display_, True);
}

std::pair<int, int> ScreenCoveringWindow::pointerPosition() {
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int modifiers = 0;
    XQueryPointer(display_, window_, &root, &child, &rootX, &rootY, &windowX, &windowY, &modifiers);
    return {rootX, rootY};
}

void ScreenCoveringWindow::warpPointer(int x, int y) {
    // With the root window as destination, x and y are absolute. The sync returns once the server
    // has handled the warp, so a client that asks afterwards sees the new position.
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    XSync(display_, False);
}

void ScreenCoveringWindow::fakeMotion(int x, int y) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

void ScreenCoveringWindow::warpPointerBy(int dx, int dy) {
    // With None as destination, Xlib takes the last two arguments as an offset from the current
    // position.
    XWarpPointer(display_, None, None, 0, 0, 0, 0, dx, dy);
    XSync(display_, False);
}

void ScreenCoveringWindow::fakeRelativeMotion(int dx, int dy) {
    XTestFakeRelativeMotionEvent(display_, dx, dy, CurrentTime);
    XSync(display_, False);
}

int ScreenCoveringWindow::screenWidth() const {
    return DisplayWidth(display_, DefaultScreen(display_));
}

int ScreenCoveringWindow::screenHeight() const {
    return DisplayHeight(display_, DefaultScreen(display_));
}

}  // namespace nimbletrace
