# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# The receiver's bus interface spells its method, property and signal names in one place, its
# XML file: the bus object and every client take them from the names the build generates from
# it (ReceiverBusNames.hpp, the generated proxy), so renaming one there fails the build. This
# fails on a member name written as a string literal in the code that serves or calls the
# interface, a name that would not follow a rename. DesktopApplicationService serves another
# interface (org.freedesktop.Application), whose Activate is its own.
file(READ ${ROOT}/data/dbus/io.nimbletrace.Receiver1.xml definition)
string(REGEX MATCHALL "<(method|property|signal) name=\"[A-Za-z0-9_]+\"" members "${definition}")
set(names "")
foreach(member IN LISTS members)
    string(REGEX REPLACE ".* name=\"([A-Za-z0-9_]+)\"$" "\\1" name "${member}")
    list(APPEND names ${name})
endforeach()
list(LENGTH names count)
if(count LESS 20)
    message(FATAL_ERROR "found only ${count} members in the interface's XML: the search is broken")
endif()
list(JOIN names "|" alternatives)
file(GLOB_RECURSE sources ${ROOT}/src/app/*.cpp ${ROOT}/src/app/*.hpp ${ROOT}/src/adapters/dbus/*.cpp
     ${ROOT}/src/adapters/dbus/*.hpp)
list(FILTER sources EXCLUDE REGEX "/DesktopApplicationService\\.[ch]pp$")
include(${CMAKE_CURRENT_LIST_DIR}/LinesMatching.cmake)
set(findings "")
lines_matching(findings "\"(${alternatives})\"" ${sources})
if(findings)
    message(FATAL_ERROR "a bus member's name is spelled outside the interface's XML file; take "
                        "it from ReceiverBusNames.hpp or the generated proxy:\n${findings}")
endif()
