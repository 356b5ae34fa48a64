# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# The one record of which picture stands for each symbol name the window uses. Left: the
# symbol name the views ask for (qrc:/symbols/<name>.svg). Right: a Bootstrap Icons file
# (Debian package bootstrap-icons, MIT licence) or, with a "local:" prefix, a picture kept in
# symbols/ beside this file: a combination of Bootstrap Icons, or drawn here where the set has
# no such picture (a raised hand, the pointer's arrow).
set(NIMBLETRACE_SYMBOLS
    "arrow-clockwise=arrow-clockwise"
    "broadcast=broadcast"
    "check=check-lg"
    "check-circle-filled=check-circle-fill"
    "cross=x-lg"
    "cross-circle=x-circle"
    "ellipsis-circle=local:ellipsis-circle"
    "exclamation-circle-filled=exclamation-circle-fill"
    "exclamation-triangle-filled=exclamation-triangle-fill"
    "eye=eye"
    "eye-crossed-out=eye-slash"
    "globe=globe"
    "key-filled=key-fill"
    "pencil=pencil"
    "phone=phone"
    "phone-crossed-out=local:phone-crossed-out"
    "phone-vibrating=phone-vibrate"
    "plus=plus-lg"
    "pointer-moving=local:pointer-moving"
    "pointing-hand=hand-index"
    "pulse-line=activity"
    "raised-hand-filled=local:raised-hand-filled"
    "trash=trash"
    "wifi=wifi")

set(NIMBLETRACE_BOOTSTRAP_ICONS_DIR /usr/share/bootstrap-icons/svg
    CACHE PATH "Folder of the Bootstrap Icons SVG files")

# Copies each symbol's picture to <binary dir>/symbols/<name>.svg and lists the copies in
# the variable named by `out`.
function(nimbletrace_symbol_files out)
    set(files)
    foreach(entry IN LISTS NIMBLETRACE_SYMBOLS)
        string(REPLACE "=" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 picture)
        if(picture MATCHES "^local:(.*)$")
            set(source "${CMAKE_CURRENT_SOURCE_DIR}/symbols/${CMAKE_MATCH_1}.svg")
        else()
            set(source "${NIMBLETRACE_BOOTSTRAP_ICONS_DIR}/${picture}.svg")
        endif()
        if(NOT EXISTS "${source}")
            message(FATAL_ERROR "Symbol ${name}: ${source} is missing (install bootstrap-icons)")
        endif()
        configure_file("${source}" "${CMAKE_CURRENT_BINARY_DIR}/symbols/${name}.svg" COPYONLY)
        list(APPEND files "${CMAKE_CURRENT_BINARY_DIR}/symbols/${name}.svg")
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()
