# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# receiver_bus_names(XML OUTPUT): writes OUTPUT, a header with one constant per method,
# property and signal of the interface's definition XML, and the lists of them. The bus object
# and every client take the names from it, so a name that differs from the XML fails the build;
# the header is written again only when the XML changes what it says.
function(receiver_bus_names xml output)
    file(READ ${xml} definition)
    set(body "")
    foreach(kind IN ITEMS method property signal)
        string(REGEX MATCHALL "<${kind} name=\"[A-Za-z0-9_]+\"" found "${definition}")
        set(constants "")
        set(list "")
        set(count 0)
        foreach(match IN LISTS found)
            string(REGEX REPLACE "^<${kind} name=\"([A-Za-z0-9_]+)\"$" "\\1" name "${match}")
            string(APPEND constants "inline constexpr QLatin1String ${name}{\"${name}\"};\n")
            string(APPEND list "    SPACE::${name},\n")
            math(EXPR count "${count} + 1")
        endforeach()
        string(SUBSTRING ${kind} 0 1 first)
        string(TOUPPER ${first} first)
        string(SUBSTRING ${kind} 1 -1 rest)
        set(space "${first}${rest}")
        string(REPLACE "SPACE::" "${space}::" list "${list}")
        string(APPEND body "namespace ${space} {\n${constants}}  // namespace ${space}\n"
               "/// Every ${kind}, in the order of the XML file.\n"
               "inline constexpr std::array<QLatin1String, ${count}> all${space}Names{{\n"
               "${list}}};\n\n")
    endforeach()
    file(CONFIGURE OUTPUT ${output} CONTENT
"// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Written by the build from data/dbus/io.nimbletrace.Receiver1.xml (src/adapters/dbus/
// ReceiverBusNames.cmake): the names of the receiver's bus interface. Edit the XML file.
#pragma once

#include <QLatin1String>
#include <array>

namespace nimbletrace::ReceiverBusNames {

${body}}  // namespace nimbletrace::ReceiverBusNames
" @ONLY)
endfunction()
