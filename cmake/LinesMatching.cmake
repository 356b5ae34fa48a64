# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# lines_matching(OUT REGEX FILE...): appends to OUT one line "  <path from ROOT>: <line>" for each
# line of the files that matches REGEX; the source checks report what they find with it.
function(lines_matching out regex)
    set(found "${${out}}")
    foreach(source IN LISTS ARGN)
        file(STRINGS ${source} lines REGEX "${regex}")
        foreach(line IN LISTS lines)
            file(RELATIVE_PATH name ${ROOT} ${source})
            string(STRIP "${line}" line)
            string(APPEND found "  ${name}: ${line}\n")
        endforeach()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()
