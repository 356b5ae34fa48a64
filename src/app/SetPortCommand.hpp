// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "ports/Preferences.hpp"

namespace nimbletrace {

/// `set-port N`: saves the port the receiver listens on from its next start. Exit code 0
/// on success, 1 with a message on standard error when the preferences cannot be written.
class SetPortCommand {
  public:
    /// Saves the port; warns on `errors` when something listens on it right now.
    static int run(Preferences& preferences, std::uint16_t port, std::ostream& out,
                   std::ostream& errors);
    static std::string heldPortWarning(std::uint16_t port);
};

}  // namespace nimbletrace
