// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "ports/Preferences.hpp"

namespace nimbletrace {

/// The TCP port the receiver listens on, kept in the preferences beside the scrolling
/// preference. 0, the default, lets the system choose a port for every new listener; a fixed
/// port is what a firewall rule can name, and every listener rebuild binds it again.
class ListeningPortPreference {
  public:
    static constexpr const char* key = "receiver.port";
    static constexpr std::uint16_t systemChosen = 0;
    /// Ports below this one need root to listen on, which the receiver never has.
    static constexpr std::uint16_t lowestSavablePort = 1024;

    explicit ListeningPortPreference(Preferences& preferences) : preferences_(preferences) {}

    /// The port of this run: `commandLinePort` when given, else the saved one. A saved value
    /// that is no port is reported on `warnings` and the system chooses.
    std::uint16_t portForThisRun(std::optional<std::uint16_t> commandLinePort,
                                 std::ostream& warnings);

    /// Whether the port was stored.
    bool save(std::uint16_t port);

    /// `text` as a port number, 0 to 65535: digits only.
    static std::optional<std::uint16_t> parsePort(std::string_view text);
    /// `text` as a port `save` takes: 0, or 1024 to 65535.
    static std::optional<std::uint16_t> parseSavable(std::string_view text);

  private:
    Preferences& preferences_;
};

}  // namespace nimbletrace
