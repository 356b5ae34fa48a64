// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>

namespace nimbletrace {

/// The desktop's record that starts this application when the user logs in.
class AutostartEntry {
  public:
    virtual ~AutostartEntry() = default;

    /// Whether the application is registered and enabled to start at login.
    virtual bool isEnabled() = 0;

    /// Registers (true) or unregisters (false) the application. True on success; otherwise
    /// false with a sentence for the user in `errorText`.
    virtual bool setRegistered(bool registered, std::string& errorText) = 0;
};

}  // namespace nimbletrace
