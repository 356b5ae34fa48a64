# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Fails when the core or the ports include a platform header (Qt, Asio, Avahi, libsecret, GLib,
# GIO, X11, Wayland) or anything of the adapters or the app: the core must build on any platform, with
# fakes of its ports in the tests. Also fails when an arrow inside the app runs back up.
file(GLOB_RECURSE sources
    ${ROOT}/src/core/*.cpp ${ROOT}/src/core/*.hpp ${ROOT}/src/ports/*.cpp ${ROOT}/src/ports/*.hpp)
set(forbidden [=[^[ 	]*#[ 	]*include[ 	]*[<"](Q[A-Za-z]*|Qt[A-Za-z]*/.*|asio[./].*|asio|avahi-[a-z]+/.*|libsecret/.*|glib.*|gio/.*|gobject/.*|X11/.*|wayland-.*|adapters/.*|app/.*)[>"]]=])
include(${CMAKE_CURRENT_LIST_DIR}/LinesMatching.cmake)
set(findings "")
lines_matching(findings "${forbidden}" ${sources})
if(findings)
    message(FATAL_ERROR "the core and the ports must not include platform or adapter headers:\n"
                        "${findings}")
endif()

# Inside the app, the arrows run one way: the verbs use the bus event printer, the secret store
# factory makes the recording store, and the command-line parser fills the options record by
# its command table; never the other way round.
set(app_back_arrows
    "src/app/BusEventPrinter\\.[ch]pp|app/BusControlCommand\\.hpp"
    "src/app/RecordingSecretItemAccess\\.[ch]pp|app/SecretStoreFactory\\.hpp"
    "src/app/ReceiverOptions\\.[ch]pp|app/ReceiverCommandLine\\.hpp"
    "src/app/ReceiverOptions\\.[ch]pp|app/ReceiverCommandTable\\.hpp"
    "src/app/ReceiverOptions\\.[ch]pp|app/ReceiverHelpText\\.hpp"
    "src/app/ReceiverCommandTable\\.[ch]pp|app/ReceiverCommandLine\\.hpp")
file(GLOB app_sources ${ROOT}/src/app/*.cpp ${ROOT}/src/app/*.hpp)
foreach(arrow IN LISTS app_back_arrows)
    string(REPLACE "|" ";" arrow "${arrow}")
    list(GET arrow 0 from)
    list(GET arrow 1 to)
    foreach(source IN LISTS app_sources)
        file(RELATIVE_PATH name ${ROOT} ${source})
        if(NOT name MATCHES "^${from}$")
            continue()
        endif()
        file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${to}\"")
        foreach(line IN LISTS includes)
            string(APPEND findings "  ${name}: ${line}\n")
        endforeach()
    endforeach()
endforeach()
if(findings)
    message(FATAL_ERROR "an arrow runs back up inside the app:\n${findings}")
endif()
