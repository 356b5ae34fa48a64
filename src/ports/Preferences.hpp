// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nimbletrace {

/// The user's persisted preferences.
class Preferences {
  public:
    virtual ~Preferences() = default;
    virtual std::optional<bool> boolValue(const std::string& key) = 0;
    /// Whether the value reached the preferences' storage (also for the other setters).
    virtual bool setBool(const std::string& key, bool value) = 0;
    virtual std::optional<std::string> stringValue(const std::string& key) = 0;
    virtual bool setString(const std::string& key, const std::string& value) = 0;
    /// Nothing when the key is absent or does not hold a whole number.
    virtual std::optional<std::int64_t> integerValue(const std::string& key) = 0;
    /// Whether the value reached the preferences' storage.
    virtual bool setInteger(const std::string& key, std::int64_t value) = 0;

    /// Why the stored preferences are not as the receiver writes them (cannot be parsed, cut
    /// short); nothing while they are sound or there are none.
    virtual std::optional<std::string> damage() const { return std::nullopt; }
    /// Moves the stored preferences aside, for the user to look at, so that the next change
    /// writes them afresh; where they are now, or nothing when they could not be moved.
    virtual std::optional<std::string> keepAside() { return std::nullopt; }
};

}  // namespace nimbletrace
