// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "ports/DescriptorWatcher.hpp"
#include "ports/Scheduler.hpp"

struct wl_display;
struct wl_registry;
struct wl_callback;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace nimbletrace {

/// A virtual pointer on the default seat of a wlroots compositor (sway, Hyprland, river, labwc,
/// Wayfire...), which these compositors offer their clients as the global
/// zwlr_virtual_pointer_manager_v1 instead of a remote desktop portal.
///
/// The connection to the Wayland display never blocks the main thread: it is read when the
/// descriptor watcher says it is readable, and requests are flushed without waiting (libwayland
/// sends with MSG_DONTWAIT). While the socket takes no more, events wait here, motion added up,
/// and go once it is writable: libwayland 1.21 keeps only 4 KiB itself and drops the connection
/// when a request does not fit (seen: a burst of 1000 moves filled the socket after about 230,
/// each flush being a message of its own). The
/// pointer is ready once the compositor's globals were read, the manager was there and the
/// pointer was made. A compositor that goes away ends the connection; a new one is tried every
/// second until the display answers again.
///
/// Main thread only.
class WlrootsVirtualPointer {
  public:
    /// `displayName`: the Wayland display's socket name, as in WAYLAND_DISPLAY. Connects at once.
    WlrootsVirtualPointer(Scheduler& scheduler, DescriptorWatcher& watcher,
                          std::string displayName);
    ~WlrootsVirtualPointer();
    WlrootsVirtualPointer(const WlrootsVirtualPointer&) = delete;
    WlrootsVirtualPointer& operator=(const WlrootsVirtualPointer&) = delete;

    /// Whether the display's compositor offers zwlr_virtual_pointer_manager_v1. Connects and
    /// waits for the list of globals (at most offerProbeMilliseconds): for the choice of backend
    /// at start-up only.
    static bool isOfferedBy(const std::string& displayName);
    static constexpr int offerProbeMilliseconds = 2000;

    /// True while events reach the compositor's pointer.
    bool isReady() const { return pointer_ != nullptr; }
    /// Why the pointer is not ready, for the user; empty while it is.
    std::string reason() const;

    /// Tries to connect now when there is no connection (instead of at the next retry).
    void connectNow();
    /// Called whenever isReady() changes on its own.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    // Each of these is one event of the pointer and ends its frame; amounts in 1/256 px.
    // Nothing is sent while the pointer is not ready.
    void motion(std::int32_t dx, std::int32_t dy);
    /// `button`: a Linux input event code (BTN_LEFT...).
    void button(std::uint32_t button, bool pressed);
    /// Finger scroll; positive amounts scroll down and right.
    void scroll(std::int32_t vertical, std::int32_t horizontal);
    /// The finger left the surface: both axes' scrolls end, in one frame.
    void stopScroll(bool vertical, bool horizontal);

    /// Events waiting for a full socket to drain; more than this and the oldest are dropped.
    static constexpr std::size_t maximumWaiting = 256;

  private:
    /// One event that waits for the socket; motion that follows motion is added to it.
    struct WaitingEvent {
        enum class Kind { motion, button, scroll, stopScroll } kind;
        std::int32_t first = 0;   // dx; button; vertical; stops vertical (0 or 1)
        std::int32_t second = 0;  // dy; pressed (0 or 1); horizontal; stops horizontal
    };

    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    static void onGlobalsRead(void* data, wl_callback* callback, std::uint32_t serial);

    void connect();
    void disconnect();
    void lose();
    void retryLater();
    void readEvents();
    void flush();
    void makePointer();
    void setReady(bool wasReady);
    void axis(std::uint32_t axis, std::int32_t value);
    /// True when the event must wait for the socket (and was queued).
    bool wait(const WaitingEvent& event);
    void sendWaiting();
    void send(const WaitingEvent& event);
    void axisStop(std::uint32_t axis);

    Scheduler& scheduler_;
    DescriptorWatcher& watcher_;
    std::string displayName_;
    std::function<void()> changed_;
    std::unique_ptr<CancellableTask> retry_;
    std::unique_ptr<DescriptorWatch> watch_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_callback* globalsRead_ = nullptr;
    zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
    std::uint32_t managerName_ = 0;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    bool globalsKnown_ = false;
    bool socketFull_ = false;
    std::deque<WaitingEvent> waiting_;
};

}  // namespace nimbletrace
