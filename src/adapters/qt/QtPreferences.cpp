#include "adapters/qt/QtPreferences.hpp"

namespace nimbletrace {

QtPreferences::QtPreferences()
    : settings_(QSettings::IniFormat, QSettings::UserScope, "nimbletrace", "receiver") {}

std::optional<bool> QtPreferences::boolValue(const std::string& key) {
    const auto value = settings_.value(QString::fromStdString(key));
    if (!value.isValid() || !value.canConvert<bool>()) {
        return std::nullopt;
    }
    return value.toBool();
}

void QtPreferences::setBool(const std::string& key, bool value) {
    settings_.setValue(QString::fromStdString(key), value);
    settings_.sync();
}

}  // namespace nimbletrace
