// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ListeningPortPreference.hpp"

#include <charconv>
#include <limits>

namespace nimbletrace {

// Picks the port to listen on and checks port text. A command-line port wins without the
// preferences being read; otherwise the saved value is used, and without one the system chooses.
// parseSavable narrows what parsePort accepts, while save stores its argument unchecked.
std::uint16_t ListeningPortPreference::portForThisRun(std::optional<std::uint16_t> commandLinePort,
                                                      std::ostream& warnings) {
    if (commandLinePort) {
        return *commandLinePort;
    }
    const auto saved = preferences_.integerValue(key);
    if (!saved) {
        return systemChosen;
    }
    // Tested before the cast, which would wrap: a saved 70000 would quietly become port 4464.
    if (*saved < 0 || *saved > std::numeric_limits<std::uint16_t>::max()) {
        warnings << "Ignoring the saved port " << *saved
                 << ", which is no port number; the system chooses one. Save another with "
                    "'nimbletrace-receiver set-port'."
                 << std::endl;
        return systemChosen;
    }
    return static_cast<std::uint16_t>(*saved);
}

bool ListeningPortPreference::save(std::uint16_t port) {
    return preferences_.setInteger(key, port);
}

std::optional<std::uint16_t> ListeningPortPreference::parsePort(std::string_view text) {
    unsigned value = 0;
    const auto* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    // "80x" stops before the end, "-1" fails because the type is unsigned, and 65536 parses but is
    // too large.
    if (text.empty() || error != std::errc() || rest != end ||
        value > std::numeric_limits<std::uint16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<std::uint16_t> ListeningPortPreference::parseSavable(std::string_view text) {
    const auto port = parsePort(text);
    // 0 and 1024 pass, 80 is refused, and text that did not parse stays empty.
    if (port && *port != systemChosen && *port < lowestSavablePort) {
        return std::nullopt;
    }
    return port;
}

}  // namespace nimbletrace
