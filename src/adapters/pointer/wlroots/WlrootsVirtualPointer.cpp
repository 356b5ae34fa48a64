// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/wlroots/WlrootsVirtualPointer.hpp"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <limits>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace nimbletrace {

namespace {

// Version 1 has everything a trackpad needs; version 2 only adds a pointer bound to an output.
constexpr std::uint32_t managerVersion = 1;
constexpr double retrySeconds = 1.0;

/// Event times in milliseconds of the monotonic clock, as the compositors' own input devices
/// stamp them; only their order matters to clients.
std::uint32_t eventTime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are widened before the multiplication, and the sum then keeps its low 32 bits: 5 s
    // and 250,000,000 ns give 5250, and the value wraps to zero about every 49.7 days.
    const auto milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000U +
                              static_cast<std::uint64_t>(now.tv_nsec) / 1000000U;
    return static_cast<std::uint32_t>(milliseconds);
}

/// What the start-up probe learns from the registry.
struct GlobalsProbe {
    bool offered = false;
    // Set by the sync callback. It ends the reading loop, and only then does a false `offered`
    // mean that the manager is absent.
    bool done = false;
};

void probeGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                 std::uint32_t version) {
    (void)registry, (void)name, (void)version;
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        static_cast<GlobalsProbe*>(data)->offered = true;
    }
}

// Does nothing but must exist: libwayland aborts when an event arrives whose listener slot is
// null.
void probeGlobalRemove(void* data, wl_registry* registry, std::uint32_t name) {
    (void)data, (void)registry, (void)name;
}

void probeDone(void* data, wl_callback* callback, std::uint32_t serial) {
    (void)callback, (void)serial;
    static_cast<GlobalsProbe*>(data)->done = true;
}

/// Reads events until the probe is done, the connection fails or the deadline passes.
bool readUntilDone(wl_display* display, const GlobalsProbe& probe,
                   std::chrono::steady_clock::time_point deadline) {
    while (!probe.done) {
        // Preparing a read fails while events are still queued, so those are dispatched first.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                return false;
            }
        }
        // The registry and sync requests still sit in libwayland's buffer. Without this flush the
        // compositor would never see them and the poll would run out the deadline.
        wl_display_flush(display);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd descriptor{wl_display_get_fd(display), POLLIN, 0};
        // The time left is worked out anew on each pass, so the deadline bounds the whole probe
        // and not each wait. The test for zero or less also keeps a negative timeout, which means
        // waiting forever, away from poll(). A prepared read must end in a read or a cancel, hence
        // the cancel on this way out.
        if (left.count() <= 0 || poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
            return false;
        }
    }
    return true;
}

/// A sum of wl_fixed amounts, cut to the range of one.
std::int32_t addedUp(std::int32_t first, std::int32_t second) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{first} + second, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Opens a connection of its own and closes it again, sharing nothing with the instances. An empty
// name, a failed connection and a late answer all come out as false.
bool WlrootsVirtualPointer::isOfferedBy(const std::string& displayName) {
    if (displayName.empty()) {
        return false;
    }
    wl_display* display = wl_display_connect(displayName.c_str());
    if (display == nullptr) {
        return false;
    }
    static const wl_registry_listener listener = {.global = probeGlobal,
                                                  .global_remove = probeGlobalRemove};
    static const wl_callback_listener doneListener = {.done = probeDone};
    GlobalsProbe probe;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &probe);
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &doneListener, &probe);
    const bool answered = readUntilDone(
        display, probe,
        std::chrono::steady_clock::now() + std::chrono::milliseconds(offerProbeMilliseconds));
    // Nothing else frees the callback, since probeDone() only sets a flag. The proxies go before
    // the display they belong to.
    wl_callback_destroy(callback);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    // A manager seen before the deadline does not count unless the sync was answered too.
    return answered && probe.offered;
}

WlrootsVirtualPointer::WlrootsVirtualPointer(Scheduler& scheduler, DescriptorWatcher& watcher,
                                             std::string displayName)
    : scheduler_(scheduler), watcher_(watcher), displayName_(std::move(displayName)) {
    connect();
}

// The retry task's lambda holds `this`, so the task is let go first. Teardown uses disconnect()
// and not lose(), which would schedule another retry and could call the change handler.
WlrootsVirtualPointer::~WlrootsVirtualPointer() {
    retry_.reset();
    disconnect();
}

// The tests follow the stages of connecting, and their order matters: without a display
// `globalsKnown_` is false as well, so testing it first would report waiting where nothing
// answers.
std::string WlrootsVirtualPointer::reason() const {
    if (pointer_ != nullptr) {
        return {};
    }
    if (displayName_.empty()) {
        return "no Wayland display is named (WAYLAND_DISPLAY is not set)";
    }
    if (display_ == nullptr) {
        return "the Wayland display " + displayName_ + " does not answer";
    }
    if (!globalsKnown_) {
        return "waiting for the Wayland display " + displayName_;
    }
    return "the compositor offers no zwlr_virtual_pointer_manager_v1";
}

// Does nothing while a display is open, even one whose compositor offers no manager. The pending
// retry is dropped first because connect() does not check for an open display and a second run
// would overwrite `display_`.
void WlrootsVirtualPointer::connectNow() {
    if (display_ == nullptr) {
        retry_.reset();
        connect();
    }
}

// Must be called with no connection open. It only starts the work: the globals arrive later
// through readEvents(), and the pointer is made from there. A failed attempt schedules the next
// one, while an empty name ends here without a retry.
void WlrootsVirtualPointer::connect() {
    if (displayName_.empty()) {
        return;
    }
    display_ = wl_display_connect(displayName_.c_str());
    if (display_ == nullptr) {
        retryLater();
        return;
    }
    // Static because libwayland keeps the pointer to a listener and does not copy it, and the
    // events arrive long after this function has returned.
    static const wl_registry_listener listener = {
        .global = &WlrootsVirtualPointer::onGlobal,
        .global_remove = &WlrootsVirtualPointer::onGlobalRemove,
    };
    static const wl_callback_listener globalsReadListener = {
        .done = &WlrootsVirtualPointer::onGlobalsRead,
    };
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    // The compositor answers a sync after every global it announced to the new registry.
    globalsRead_ = wl_display_sync(display_);
    wl_callback_add_listener(globalsRead_, &globalsReadListener, this);
    // The watch must exist before flush(), which sets the interest on it. The same callback serves
    // readable and writable wake-ups.
    watch_ = watcher_.watch(wl_display_get_fd(display_), [this] { readEvents(); });
    watch_->setInterest(true, false);
    flush();
}

// Takes down whatever exists, from the watch on the descriptor to the display that owns it, with
// each proxy destroyed before the connection. Every pointer is nulled, so it works on a half-built
// connection and can be run twice. It does not call the change handler; lose() does that.
void WlrootsVirtualPointer::disconnect() {
    watch_.reset();
    if (pointer_ != nullptr) {
        zwlr_virtual_pointer_v1_destroy(pointer_);
        pointer_ = nullptr;
    }
    if (manager_ != nullptr) {
        zwlr_virtual_pointer_manager_v1_destroy(manager_);
        manager_ = nullptr;
    }
    if (globalsRead_ != nullptr) {
        wl_callback_destroy(globalsRead_);
        globalsRead_ = nullptr;
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
        registry_ = nullptr;
    }
    if (display_ != nullptr) {
        // Gives the destroy requests a chance to leave before the socket closes. The result does
        // not matter, as the connection ends either way.
        wl_display_flush(display_);
        wl_display_disconnect(display_);
        display_ = nullptr;
    }
    // All of this describes the old connection. Clearing the queue keeps its clicks and motion
    // from being replayed on the pointer of the next one.
    globalsKnown_ = false;
    managerName_ = 0;
    socketFull_ = false;
    waiting_.clear();
}

// Readiness is noted before disconnect() nulls the pointer. The handler runs last, when the
// teardown is complete and a retry is set, so it may call connectNow().
void WlrootsVirtualPointer::lose() {
    const bool wasReady = isReady();
    disconnect();
    retryLater();
    setReady(wasReady);
}

void WlrootsVirtualPointer::retryLater() {
    retry_ = scheduler_.runAfter(retrySeconds, [this] { connect(); });
}

// Runs when the socket is readable and also when a full one has become writable. Dispatching calls
// onGlobal(), onGlobalRemove() and onGlobalsRead() on this stack.
void WlrootsVirtualPointer::readEvents() {
    if (display_ == nullptr) {
        return;
    }
    // Level-triggered readiness: one read of what is there, never a wait for more.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
            lose();
            return;
        }
    }
    // With nothing to read, as after a writable wake-up, the read returns zero and is no failure.
    // A negative result means that the connection is unusable.
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) {
        lose();
        return;
    }
    // The handlers may have queued requests, such as the bind or the new pointer, and this sends
    // them. It may also clear `socketFull_`, which is what lets sendWaiting() proceed. If it loses
    // the connection instead, the queue is empty and sendWaiting() does nothing.
    flush();
    sendWaiting();
}

void WlrootsVirtualPointer::flush() {
    if (display_ == nullptr) {
        return;
    }
    if (wl_display_flush(display_) >= 0) {
        // Interest in writing is dropped as soon as all is sent; a socket with room is nearly
        // always writable and would wake the loop without end.
        watch_->setInterest(true, false);
        socketFull_ = false;
    } else if (errno == EAGAIN) {
        // The socket is full: what libwayland holds goes when it is writable, and new events
        // wait here until then.
        watch_->setInterest(true, true);
        socketFull_ = true;
    } else {
        // The return is needed: lose() leaves `display_` null, and the check below would use it.
        lose();
        return;
    }
    if (wl_display_get_error(display_) != 0) {
        lose();
    }
}

// False means that the caller must send the event itself. Motion merges only with the last entry,
// which keeps its order against clicks and scrolls: (256, 0) then (128, -64) wait as (384, -64),
// but motion, press, motion stay three entries. Merging takes no new slot, so it drops nothing
// even when the queue is at its limit.
bool WlrootsVirtualPointer::wait(const WaitingEvent& event) {
    if (!socketFull_) {
        return false;
    }
    if (event.kind == WaitingEvent::Kind::motion && !waiting_.empty() &&
        waiting_.back().kind == WaitingEvent::Kind::motion) {
        waiting_.back().first = addedUp(waiting_.back().first, event.first);
        waiting_.back().second = addedUp(waiting_.back().second, event.second);
        return true;
    }
    if (waiting_.size() >= maximumWaiting) {
        waiting_.pop_front();
    }
    waiting_.push_back(event);
    return true;
}

void WlrootsVirtualPointer::sendWaiting() {
    // Each send() flushes, which can fill the socket again or lose the connection, so all three
    // conditions are tested anew for every event.
    while (!socketFull_ && !waiting_.empty() && pointer_ != nullptr) {
        // Copied and popped before sending, because send() can end in disconnect(), which clears
        // the queue and would leave a reference dangling.
        const WaitingEvent next = waiting_.front();
        waiting_.pop_front();
        send(next);
    }
}

void WlrootsVirtualPointer::onGlobal(void* data, wl_registry* registry, std::uint32_t name,
                                     const char* interface, std::uint32_t version) {
    auto& self = *static_cast<WlrootsVirtualPointer*>(data);
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) != 0 ||
        self.manager_ != nullptr || version < managerVersion) {
        return;
    }
    self.manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(wl_registry_bind(
        registry, name, &zwlr_virtual_pointer_manager_v1_interface, managerVersion));
    self.managerName_ = name;
    // During the first listing the pointer is left to onGlobalsRead(). A manager that appears
    // later gets its pointer here, since that callback fires once per connection.
    if (self.globalsKnown_) {
        self.makePointer();
    }
}

// A removal carries only the global's number, so it is matched against the one kept at binding.
// The connection stays open without a retry: if the manager is announced again, onGlobal() binds
// it and makes a new pointer.
void WlrootsVirtualPointer::onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name) {
    (void)registry;
    auto& self = *static_cast<WlrootsVirtualPointer*>(data);
    if (self.manager_ == nullptr || name != self.managerName_) {
        return;
    }
    const bool wasReady = self.isReady();
    if (self.pointer_ != nullptr) {
        zwlr_virtual_pointer_v1_destroy(self.pointer_);
        self.pointer_ = nullptr;
    }
    zwlr_virtual_pointer_manager_v1_destroy(self.manager_);
    self.manager_ = nullptr;
    self.setReady(wasReady);
}

void WlrootsVirtualPointer::onGlobalsRead(void* data, wl_callback* callback, std::uint32_t serial) {
    (void)serial;
    auto& self = *static_cast<WlrootsVirtualPointer*>(data);
    wl_callback_destroy(callback);
    // Nulled so that disconnect() does not destroy the callback a second time.
    self.globalsRead_ = nullptr;
    self.globalsKnown_ = true;
    if (self.manager_ != nullptr) {
        self.makePointer();
    }
}

// Needs a bound manager. The pointer counts as ready at once, before the compositor has seen the
// request; events sent afterwards follow it on the same connection and so arrive in order.
void WlrootsVirtualPointer::makePointer() {
    const bool wasReady = isReady();
    // No seat: the compositor's default one, where its own pointer lives.
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, nullptr);
    setReady(wasReady);
}

// Stores nothing: it compares the readiness noted before a change with the present one. Losing a
// connection that never had a pointer is false to false and stays silent.
void WlrootsVirtualPointer::setReady(bool wasReady) {
    if (wasReady != isReady() && changed_) {
        changed_();
    }
}

void WlrootsVirtualPointer::motion(std::int32_t dx, std::int32_t dy) {
    if (pointer_ != nullptr && !wait({WaitingEvent::Kind::motion, dx, dy})) {
        send({WaitingEvent::Kind::motion, dx, dy});
    }
}

void WlrootsVirtualPointer::button(std::uint32_t button, bool pressed) {
    // The code is held as a signed number while it waits, and send() casts it back to the same
    // unsigned value.
    const WaitingEvent event{WaitingEvent::Kind::button, static_cast<std::int32_t>(button),
                             pressed ? 1 : 0};
    if (pointer_ != nullptr && !wait(event)) {
        send(event);
    }
}

void WlrootsVirtualPointer::scroll(std::int32_t vertical, std::int32_t horizontal) {
    const WaitingEvent event{WaitingEvent::Kind::scroll, vertical, horizontal};
    if (pointer_ != nullptr && (vertical != 0 || horizontal != 0) && !wait(event)) {
        send(event);
    }
}

void WlrootsVirtualPointer::stopScroll(bool vertical, bool horizontal) {
    const WaitingEvent event{WaitingEvent::Kind::stopScroll, vertical ? 1 : 0, horizontal ? 1 : 0};
    if (pointer_ != nullptr && (vertical || horizontal) && !wait(event)) {
        send(event);
    }
}

// wlroots 0.15 (sway 1.7) keeps one axis source per frame and applies each axis_source to the
// axis named last; a frame whose source was set before its first axis, then again for a second
// axis or stop, fails its assertion `cached_axis_source == source` and aborts the compositor.
// Seen with `axis_source axis(v) frame axis_source axis_stop(v) axis_stop(h) frame`. Sending the
// source right after every axis and every axis_stop names each one's source unambiguously and
// is what later wlroots expect too.
void WlrootsVirtualPointer::send(const WaitingEvent& event) {
    // Callers make sure that `pointer_` is set. One event becomes one frame, whether it comes
    // straight from a public method or from the queue.
    switch (event.kind) {
        case WaitingEvent::Kind::motion:
            zwlr_virtual_pointer_v1_motion(pointer_, eventTime(), event.first, event.second);
            break;
        case WaitingEvent::Kind::button:
            zwlr_virtual_pointer_v1_button(pointer_, eventTime(),
                                           static_cast<std::uint32_t>(event.first),
                                           event.second != 0 ? WL_POINTER_BUTTON_STATE_PRESSED
                                                             : WL_POINTER_BUTTON_STATE_RELEASED);
            break;
        case WaitingEvent::Kind::scroll:
            // An axis with no amount is left out of the frame: (2560, 0) sends a vertical axis of
            // 10 px, its source and the frame, and nothing horizontal.
            if (event.first != 0) {
                axis(WL_POINTER_AXIS_VERTICAL_SCROLL, event.first);
            }
            if (event.second != 0) {
                axis(WL_POINTER_AXIS_HORIZONTAL_SCROLL, event.second);
            }
            break;
        case WaitingEvent::Kind::stopScroll:
            if (event.first != 0) {
                axisStop(WL_POINTER_AXIS_VERTICAL_SCROLL);
            }
            if (event.second != 0) {
                axisStop(WL_POINTER_AXIS_HORIZONTAL_SCROLL);
            }
            break;
    }
    zwlr_virtual_pointer_v1_frame(pointer_);
    // This may lose the connection and null `pointer_`, so nothing after it may use the pointer.
    flush();
}

// Leaves the frame open. send() closes it after both axes, so a diagonal scroll reaches clients as
// one event.
void WlrootsVirtualPointer::axis(std::uint32_t axis, std::int32_t value) {
    zwlr_virtual_pointer_v1_axis(pointer_, eventTime(), axis, value);
    zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_FINGER);
}

void WlrootsVirtualPointer::axisStop(std::uint32_t axis) {
    zwlr_virtual_pointer_v1_axis_stop(pointer_, eventTime(), axis);
    zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_FINGER);
}

}  // namespace nimbletrace
