// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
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
/// sends with MSG_DONTWAIT and keeps what the socket does not take until it is writable). The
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

  private:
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
};

}  // namespace nimbletrace
