// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QSettings>

#include "ports/Preferences.hpp"

namespace nimbletrace {

/// Preferences in QSettings: $XDG_CONFIG_HOME/nimbletrace/receiver.ini on Linux.
class QtPreferences : public Preferences {
  public:
    QtPreferences();

    std::optional<bool> boolValue(const std::string& key) override;
    void setBool(const std::string& key, bool value) override;
    std::optional<std::string> stringValue(const std::string& key) override;
    void setString(const std::string& key, const std::string& value) override;
    std::optional<std::int64_t> integerValue(const std::string& key) override;
    bool setInteger(const std::string& key, std::int64_t value) override;

  private:
    QSettings settings_;
};

}  // namespace nimbletrace
