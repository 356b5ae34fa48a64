# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Fails when code spells one of the application's names as a string of its own instead of
# taking it from core/ApplicationIdentifier.hpp, which cmake/ApplicationIdentity.cmake makes.
# Texts for people that mention a name inside a longer string are not names the code uses.
file(GLOB_RECURSE sources
    ${ROOT}/src/*.cpp ${ROOT}/src/*.hpp ${ROOT}/src/*.qml ${ROOT}/bench/*.cpp ${ROOT}/bench/*.hpp
    ${ROOT}/fuzz/*.cpp)
set(spelled [=["(io\.nimbletrace\.[rR]eceiver([.-][A-Za-z.-]*)?|/io/nimbletrace/receiver|nimbletrace|receiver\.ini|nimbletrace-controller)"]=])
include(${CMAKE_CURRENT_LIST_DIR}/LinesMatching.cmake)
set(findings "")
lines_matching(findings "${spelled}" ${sources})
if(findings)
    message(FATAL_ERROR "the application's names come from core/ApplicationIdentifier.hpp:\n"
                        "${findings}")
endif()
