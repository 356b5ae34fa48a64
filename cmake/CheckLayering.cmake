# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Fails when the core or the ports include a platform header (Qt, Asio, Avahi, libsecret, GLib,
# GIO, X11, Wayland) or anything of the adapters or the app: the core must build on any platform, with
# fakes of its ports in the tests.
file(GLOB_RECURSE sources
    ${ROOT}/src/core/*.cpp ${ROOT}/src/core/*.hpp ${ROOT}/src/ports/*.cpp ${ROOT}/src/ports/*.hpp)
set(forbidden [=[^[ 	]*#[ 	]*include[ 	]*[<"](Q[A-Za-z]*|Qt[A-Za-z]*/.*|asio[./].*|asio|avahi-[a-z]+/.*|libsecret/.*|glib.*|gio/.*|gobject/.*|X11/.*|wayland-.*|adapters/.*|app/.*)[>"]]=])
set(findings "")
foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "${forbidden}")
    foreach(line IN LISTS includes)
        file(RELATIVE_PATH name ${ROOT} ${source})
        string(STRIP "${line}" line)
        string(APPEND findings "  ${name}: ${line}\n")
    endforeach()
endforeach()
if(findings)
    message(FATAL_ERROR "the core and the ports must not include platform or adapter headers:\n"
                        "${findings}")
endif()
