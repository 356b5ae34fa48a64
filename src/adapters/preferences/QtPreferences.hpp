// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QString>
#include <QVariant>
#include <map>
#include <optional>
#include <string>

#include "ports/Preferences.hpp"

namespace nimbletrace {

/// Preferences in QSettings' INI format: $XDG_CONFIG_HOME/nimbletrace/receiver.ini on Linux.
/// QSettings reads the file; every change is written here instead, because QSettings writes
/// through a symbolic link and lets the umask decide the file's and folders' modes. A change
/// reads the file again first, so a value another process saved meanwhile (--set-port beside a
/// running receiver) is kept, then replaces it whole (PrivateFileReplacement).
class QtPreferences : public Preferences {
  public:
    QtPreferences();
    /// The file at `path` (absolute), for tests.
    explicit QtPreferences(QString path);

    std::optional<bool> boolValue(const std::string& key) override;
    bool setBool(const std::string& key, bool value) override;
    std::optional<std::string> stringValue(const std::string& key) override;
    bool setString(const std::string& key, const std::string& value) override;
    std::optional<std::int64_t> integerValue(const std::string& key) override;
    bool setInteger(const std::string& key, std::int64_t value) override;
    std::optional<std::string> damage() const override { return damage_; }
    /// Renames the file to receiver.ini.broken (receiver.ini.broken-2 and on when taken).
    std::optional<std::string> keepAside() override;

    const QString& path() const { return path_; }
    /// Why the last change could not be written; empty after one that was.
    const std::string& lastProblem() const { return lastProblem_; }

  private:
    using Values = std::map<QString, QVariant>;

    static Values read(const QString& path);
    static std::optional<std::string> damageOf(const QString& path);
    QVariant value(const std::string& key) const;
    bool set(const std::string& key, QVariant value);

    QString path_;
    Values values_;
    std::optional<std::string> damage_;
    std::string lastProblem_;
};

}  // namespace nimbletrace
