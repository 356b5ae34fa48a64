// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "XMotionObserver.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <utility>

namespace nimbletrace::bench {

std::unique_ptr<XMotionObserver> XMotionObserver::open(std::string& errorText) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        errorText = "cannot open the X display named by $DISPLAY";
        return nullptr;
    }
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        errorText = "the X server does not offer XInput 2";
        return nullptr;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_Motion);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XSync(display, False);
    int wake[2] = {-1, -1};
    if (pipe2(wake, O_CLOEXEC) != 0) {
        XCloseDisplay(display);
        errorText = "cannot make a pipe";
        return nullptr;
    }
    return std::unique_ptr<XMotionObserver>(new XMotionObserver(display, opcode, wake[0], wake[1]));
}

XMotionObserver::XMotionObserver(Display* display, int opcode, int wakeRead, int wakeWrite)
    : display_(display),
      opcode_(opcode),
      wakeRead_(wakeRead),
      wakeWrite_(wakeWrite),
      thread_([this] { run(); }) {}

XMotionObserver::~XMotionObserver() {
    const char stop = 0;
    [[maybe_unused]] auto written = write(wakeWrite_, &stop, 1);
    thread_.join();
    XCloseDisplay(display_);
    close(wakeRead_);
    close(wakeWrite_);
}

std::vector<XMotionObserver::Motion> XMotionObserver::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(seen_, {});
}

void XMotionObserver::run() {
    pollfd watched[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    for (;;) {
        readEvents(std::chrono::steady_clock::now());  // also what Xlib has queued already
        if (poll(watched, 2, -1) < 0 || (watched[1].revents & POLLIN)) {
            return;
        }
    }
}

void XMotionObserver::readEvents(std::chrono::steady_clock::time_point seen) {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != opcode_ ||
            !XGetEventData(display_, cookie)) {
            continue;
        }
        if (cookie->evtype == XI_Motion) {
            const auto* motion = static_cast<const XIDeviceEvent*>(cookie->data);
            std::lock_guard lock(mutex_);
            seen_.push_back({seen, static_cast<int>(std::lround(motion->root_x)),
                             static_cast<int>(std::lround(motion->root_y))});
        }
        XFreeEventData(display_, cookie);
    }
}

}  // namespace nimbletrace::bench
