#pragma once

#include <QSettings>

#include "ports/Preferences.hpp"

namespace nimbletrace {

/// Preferences in QSettings: $XDG_CONFIG_HOME/nimbletrace/receiver.conf on Linux.
class QtPreferences : public Preferences {
  public:
    QtPreferences();

    std::optional<bool> boolValue(const std::string& key) override;
    void setBool(const std::string& key, bool value) override;

  private:
    QSettings settings_;
};

}  // namespace nimbletrace
