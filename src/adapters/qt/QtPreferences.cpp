// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/qt/QtPreferences.hpp"

namespace nimbletrace {

// Only names the file's format and place; QSettings works out the path from the organization and
// application names.
QtPreferences::QtPreferences()
    : settings_(QSettings::IniFormat, QSettings::UserScope, "nimbletrace", "receiver") {}

// A value read from the file is a string, which counts as convertible whatever it says; only a
// missing key or a type without a conversion gives nullopt.
std::optional<bool> QtPreferences::boolValue(const std::string& key) {
    const auto value = settings_.value(QString::fromStdString(key));
    if (!value.isValid() || !value.canConvert<bool>()) {
        return std::nullopt;
    }
    return value.toBool();
}

// sync() writes the change out now instead of at some later turn of the event loop, and also takes
// in changes other processes made to the file.
void QtPreferences::setBool(const std::string& key, bool value) {
    settings_.setValue(QString::fromStdString(key), value);
    settings_.sync();
}

std::optional<std::string> QtPreferences::stringValue(const std::string& key) {
    const auto value = settings_.value(QString::fromStdString(key));
    if (!value.isValid() || !value.canConvert<QString>()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

void QtPreferences::setString(const std::string& key, const std::string& value) {
    settings_.setValue(QString::fromStdString(key), QString::fromStdString(value));
    settings_.sync();
}

// Text that is no whole number clears the flag, so it gives nullopt and not 0.
std::optional<std::int64_t> QtPreferences::integerValue(const std::string& key) {
    const auto value = settings_.value(QString::fromStdString(key));
    bool isInteger = false;
    const auto integer = value.toLongLong(&isInteger);
    if (!value.isValid() || !isInteger) {
        return std::nullopt;
    }
    return integer;
}

// status() is asked after sync(), since a failure to write shows only then.
bool QtPreferences::setInteger(const std::string& key, std::int64_t value) {
    settings_.setValue(QString::fromStdString(key), static_cast<qlonglong>(value));
    settings_.sync();
    return settings_.status() == QSettings::NoError;
}

}  // namespace nimbletrace
