// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
/* A Wayland client for tests: one fullscreen surface that prints every wl_pointer event it gets,
 * one line each, so a test can read back what the compositor did with injected input.
 *
 *   ready                  the surface is mapped and fullscreen
 *   enter X Y              coordinates as raw wl_fixed values (1/256 px)
 *   leave
 *   motion X Y
 *   button CODE STATE      Linux button code; state 1 pressed, 0 released
 *   axis AXIS VALUE        axis 0 vertical, 1 horizontal; raw wl_fixed value
 *   axis_source SOURCE     0 wheel, 1 finger, 2 continuous, 3 wheel tilt
 *   axis_stop AXIS
 *   frame
 *
 * The seat of a headless compositor has no pointer until the first injected event creates the
 * virtual device, so the pointer is taken whenever the seat starts offering one. */
#define _GNU_SOURCE
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

// Shows a fullscreen black surface and prints the pointer events that the compositor sends to it.
// main binds the globals, creates the surface and commits it empty; the compositor answers with a
// configure, on which surfaceConfigure attaches the buffer and prints the ready line. From then on
// the dispatch loop in main calls the listeners, which share one struct client passed as their
// data pointer. Pointer listeners only print, while those for the seat and the surface also change
// that state.
enum { fallbackWidth = 1280, fallbackHeight = 800, bytesPerPixel = 4 };

// Lives on main's stack for the whole run. A NULL pointer member means not bound or not offered at
// present, and mapped turns to 1 once the first buffer is attached.
struct client {
    struct wl_compositor* compositor;
    struct wl_shm* shm;
    struct xdg_wm_base* windowManager;
    struct wl_seat* seat;
    struct wl_pointer* pointer;
    struct wl_surface* surface;
    int32_t width;
    int32_t height;
    int mapped;
};

// The attribute lets the compiler check the arguments against the format, as it does for printf
// itself.
static void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

static void say(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vprintf(format, arguments);
    va_end(arguments);
    putchar('\n');
    // Output to a pipe is buffered in blocks, so without the flush a reader waiting for a line
    // would not see it until much later.
    fflush(stdout);
}

static void pointerEnter(void* data, struct wl_pointer* pointer, uint32_t serial,
                         struct wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    (void)data, (void)pointer, (void)serial, (void)surface;
    // The wl_fixed_t values are printed as the integers they are, with no rounding: 1.5 px comes
    // out as 384.
    say("enter %d %d", x, y);
}

static void pointerLeave(void* data, struct wl_pointer* pointer, uint32_t serial,
                         struct wl_surface* surface) {
    (void)data, (void)pointer, (void)serial, (void)surface;
    say("leave");
}

static void pointerMotion(void* data, struct wl_pointer* pointer, uint32_t time, wl_fixed_t x,
                          wl_fixed_t y) {
    (void)data, (void)pointer, (void)time;
    say("motion %d %d", x, y);
}

static void pointerButton(void* data, struct wl_pointer* pointer, uint32_t serial, uint32_t time,
                          uint32_t button, uint32_t state) {
    (void)data, (void)pointer, (void)serial, (void)time;
    say("button %u %u", button, state);
}

static void pointerAxis(void* data, struct wl_pointer* pointer, uint32_t time, uint32_t axis,
                        wl_fixed_t value) {
    (void)data, (void)pointer, (void)time;
    say("axis %u %d", axis, value);
}

static void pointerFrame(void* data, struct wl_pointer* pointer) {
    (void)data, (void)pointer;
    say("frame");
}

static void pointerAxisSource(void* data, struct wl_pointer* pointer, uint32_t source) {
    (void)data, (void)pointer;
    say("axis_source %u", source);
}

static void pointerAxisStop(void* data, struct wl_pointer* pointer, uint32_t time, uint32_t axis) {
    (void)data, (void)pointer, (void)time;
    say("axis_stop %u", axis);
}

// Sent for wheel steps beside the axis event. WaylandPointerLog has no kind for this word and
// files it under other.
static void pointerAxisDiscrete(void* data, struct wl_pointer* pointer, uint32_t axis,
                                int32_t discrete) {
    (void)data, (void)pointer;
    say("axis_discrete %u %d", axis, discrete);
}

// libwayland aborts the client when an event arrives for which the listener has no function, so
// every pointer event up to seat version 7 has an entry here, wanted or not.
static const struct wl_pointer_listener pointerListener = {
    .enter = pointerEnter,
    .leave = pointerLeave,
    .motion = pointerMotion,
    .button = pointerButton,
    .axis = pointerAxis,
    .frame = pointerFrame,
    .axis_source = pointerAxisSource,
    .axis_stop = pointerAxisStop,
    .axis_discrete = pointerAxisDiscrete,
};

// Called with the full set of capabilities at each change, not with the difference, so the stored
// pointer tells whether anything is to be done. A repeated offer does not take a second pointer,
// which would print every event twice.
static void seatCapabilities(void* data, struct wl_seat* seat, uint32_t capabilities) {
    struct client* client = data;
    const int offered = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (offered && client->pointer == NULL) {
        client->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(client->pointer, &pointerListener, client);
    } else if (!offered && client->pointer != NULL) {
        wl_pointer_release(client->pointer);
        // Back to NULL, so that a pointer offered later is taken again.
        client->pointer = NULL;
    }
}

// Has nothing to do, but the event needs a handler.
static void seatName(void* data, struct wl_seat* seat, const char* name) {
    (void)data, (void)seat, (void)name;
}

static const struct wl_seat_listener seatListener = {
    .capabilities = seatCapabilities,
    .name = seatName,
};

static void windowManagerPing(void* data, struct xdg_wm_base* windowManager, uint32_t serial) {
    (void)data;
    // A client that leaves pings unanswered may be treated as hung by the compositor; the serial
    // tells it which ping is meant.
    xdg_wm_base_pong(windowManager, serial);
}

static const struct xdg_wm_base_listener windowManagerListener = {.ping = windowManagerPing};

static struct wl_buffer* blackBuffer(struct client* client) {
    // Bytes in one row, with no padding: at the fallback size 1280 * 4 = 5120, which times 800
    // rows makes a buffer of 4096000 bytes.
    const int32_t stride = client->width * bytesPerPixel;
    const size_t size = (size_t)stride * (size_t)client->height;
    // An anonymous file in memory, shared with the compositor through its descriptor. ftruncate
    // fills it with zeros, which is black in XRGB8888, so nothing has to be drawn.
    const int descriptor = memfd_create("wayland-pointer-log", MFD_CLOEXEC);
    if (descriptor < 0 || ftruncate(descriptor, (off_t)size) != 0) {
        return NULL;
    }
    struct wl_shm_pool* pool = wl_shm_create_pool(client->shm, descriptor, (int32_t)size);
    struct wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, client->width, client->height,
                                                         stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland duplicated the descriptor when it
    // queued the request, so both can go now.
    wl_shm_pool_destroy(pool);
    close(descriptor);
    return buffer;
}

static void surfaceConfigure(void* data, struct xdg_surface* surface, uint32_t serial) {
    struct client* client = data;
    // The acknowledgement has to come before the commit that answers this configure.
    xdg_surface_ack_configure(surface, serial);
    // Later configures, such as those for a changed state, are only acknowledged and committed;
    // the surface keeps its buffer and size.
    if (client->mapped) {
        wl_surface_commit(client->surface);
        return;
    }
    struct wl_buffer* buffer = blackBuffer(client);
    if (buffer == NULL) {
        say("error no buffer");
        exit(1);
    }
    wl_surface_attach(client->surface, buffer, 0, 0);
    wl_surface_commit(client->surface);
    client->mapped = 1;
    // WaylandPointerLog::open waits for exactly this line, and it is printed once because mapped
    // is set by now.
    say("ready");
}

static const struct xdg_surface_listener surfaceListener = {.configure = surfaceConfigure};

static void toplevelConfigure(void* data, struct xdg_toplevel* toplevel, int32_t width,
                              int32_t height, struct wl_array* states) {
    struct client* client = data;
    (void)toplevel, (void)states;
    // A size of 0 leaves the choice to the client, so the fallback stays. This event comes before
    // the surface's own configure, so the size is known when the buffer is made; after that it is
    // fixed.
    if (width > 0 && height > 0 && !client->mapped) {
        client->width = width;
        client->height = height;
    }
}

static void toplevelClose(void* data, struct xdg_toplevel* toplevel) {
    (void)data, (void)toplevel;
    exit(0);
}

static const struct xdg_toplevel_listener toplevelListener = {
    .configure = toplevelConfigure,
    .close = toplevelClose,
};

// Called once for each global the compositor announces, in no set order. Interfaces not named here
// are ignored, and of several seats the first one is used.
static void globalAdded(void* data, struct wl_registry* registry, uint32_t name,
                        const char* interface, uint32_t version) {
    struct client* client = data;
    if (strcmp(interface, wl_compositor_interface.name) == 0) {
        client->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
    } else if (strcmp(interface, wl_shm_interface.name) == 0) {
        client->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
        client->windowManager = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
        xdg_wm_base_add_listener(client->windowManager, &windowManagerListener, client);
    } else if (strcmp(interface, wl_seat_interface.name) == 0 && client->seat == NULL) {
        // Version 7 has frames, axis sources and stops, and no high-resolution wheel events.
        const uint32_t seatVersion = version < 7 ? version : 7;
        // Binds the lower of the offered version and 7, since asking for more than is offered is a
        // protocol error: 5 stays 5, and 9 becomes 7.
        client->seat = wl_registry_bind(registry, name, &wl_seat_interface, seatVersion);
        // Added right after the bind, so the listener is in place before the seat's first
        // capabilities event is dispatched.
        wl_seat_add_listener(client->seat, &seatListener, client);
    }
}

static void globalRemoved(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registryListener = {
    .global = globalAdded,
    .global_remove = globalRemoved,
};

int main(void) {
    // The members not named are set to zero, which the NULL checks and the mapped flag rely on.
    struct client client = {.width = fallbackWidth, .height = fallbackHeight};
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        say("error no display");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &client);
    // Blocks until the compositor has handled the registry request, so that globalAdded has run
    // for the globals that exist by then.
    wl_display_roundtrip(display);
    if (client.compositor == NULL || client.shm == NULL || client.windowManager == NULL ||
        client.seat == NULL) {
        say("error missing globals");
        return 1;
    }
    client.surface = wl_compositor_create_surface(client.compositor);
    struct xdg_surface* shellSurface =
        xdg_wm_base_get_xdg_surface(client.windowManager, client.surface);
    xdg_surface_add_listener(shellSurface, &surfaceListener, &client);
    struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
    xdg_toplevel_add_listener(toplevel, &toplevelListener, &client);
    // Asked before the first commit, so the first configure can already carry the fullscreen size.
    xdg_toplevel_set_fullscreen(toplevel, NULL);
    // Commits without a buffer on purpose: xdg-shell wants this first commit to send a configure,
    // and a buffer attached before that is a protocol error.
    wl_surface_commit(client.surface);
    // Sends queued requests, waits for events and runs the listeners. It ends with -1 when the
    // connection fails, for example because the compositor has gone.
    while (wl_display_dispatch(display) != -1) {
    }
    return 0;
}
