// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/preferences/QtPreferences.hpp"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "adapters/preferences/PrivateFileReplacement.hpp"
#include "core/ApplicationIdentifier.hpp"

namespace nimbletrace {
namespace {

// Keys without a slash belong here; QSettings reads this section's keys back without a prefix.
const QString generalSection = QStringLiteral("General");
/// The receiver's own file holds a few short lines; only so much is looked at for damage.
constexpr qint64 maximumCheckedBytes = 1 << 20;
// Counts the names keepAside() tries: .broken, then .broken-2 up to .broken-8.
constexpr int maximumKeptAside = 8;

// The QSettings object is temporary and is asked only where its file would be; the constructor
// taking a path does the reading.
QString defaultPath() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromLatin1(preferencesOrganization.data(),
                                         static_cast<qsizetype>(preferencesOrganization.size())),
                     QString::fromLatin1(preferencesApplication.data(),
                                         static_cast<qsizetype>(preferencesApplication.size())))
        .fileName();
}

// Keys are written as QSettings writes them when they hold nothing it would escape; the
// receiver's own keys never do.
bool isPlainKey(const QString& key) {
    for (const QChar character : key) {
        const bool plain = (character >= u'a' && character <= u'z') ||
                           (character >= u'A' && character <= u'Z') ||
                           (character >= u'0' && character <= u'9') || character == u'.' ||
                           character == u'-' || character == u'_';
        if (!plain) {
            return false;
        }
    }
    // An empty key is not plain, so "/name" or "section/" is not written.
    return !key.isEmpty();
}

// Words and numbers are written bare, as QSettings writes them; anything else quoted.
bool isBareWord(const QString& text) {
    for (const QChar character : text) {
        const bool bare = character.isLetterOrNumber() || character == u'.' || character == u'-' ||
                          character == u'_' || character == u'/' || character == u':' ||
                          character == u'+';
        // isLetterOrNumber() accepts letters of every script; the bound keeps bare words to ASCII.
        if (!bare || character.unicode() > 0x7e) {
            return false;
        }
    }
    // An empty text is written as a pair of quotes.
    return !text.isEmpty();
}

// A quoted INI value as QSettings reads one back: backslash and quote escaped, control
// characters as \x escapes.
QString quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar character : text) {
        if (character == u'\\' || character == u'"') {
            out += u'\\';
            out += character;
        } else if (character.unicode() < 0x20) {
            out += QStringLiteral("\\x%1").arg(character.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            out += character;
        }
    }
    return out + u'"';
}

// Booleans and integers arrive here typed when set() was just given them; the same values read
// from the file come back as strings and are written bare again, so rewriting the file keeps them
// as they were.
QString iniValue(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QMetaType::LongLong:
        case QMetaType::Int:
            return QString::number(value.toLongLong());
        // Each item is quoted, so a comma inside an item is not taken for the separator between
        // two items.
        case QMetaType::QStringList: {
            QStringList items;
            for (const auto& item : value.toStringList()) {
                items << quoted(item);
            }
            return items.join(QStringLiteral(", "));
        }
        default: {
            const auto text = value.toString();
            return isBareWord(text) ? text : quoted(text);
        }
    }
}

std::string iniText(const std::map<QString, QVariant>& values) {
    // Collects the lines by section first, so each section gets one header. Both maps are sorted,
    // which makes the same values give the same text.
    std::map<QString, QStringList> sections;
    for (const auto& [key, value] : values) {
        // Splits at the last slash: "window/width" becomes "width" under [window], while "width"
        // alone goes under [General].
        const auto slash = key.lastIndexOf(u'/');
        const auto section = slash < 0 ? generalSection : key.left(slash);
        const auto name = slash < 0 ? key : key.mid(slash + 1);
        if (isPlainKey(section) && isPlainKey(name)) {
            sections[section] << name + u'=' + iniValue(value);
        }
    }
    QString text;
    for (const auto& [section, lines] : sections) {
        text += u'[' + section + QStringLiteral("]\n") + lines.join(u'\n') + QStringLiteral("\n\n");
    }
    return text.toStdString();
}

}  // namespace

QtPreferences::QtPreferences() : QtPreferences(defaultPath()) {}

// The members are initialized in the order the class declares them, path_ first, as the other two
// are made from it. Values are read even from a damaged file; damage_ only reports what was found
// at construction.
QtPreferences::QtPreferences(QString path)
    : path_(std::move(path)), values_(read(path_)), damage_(damageOf(path_)) {}

// A missing file, or one that cannot be opened, is not damage and answers nothing; otherwise the
// first check that fails gives the reason.
std::optional<std::string> QtPreferences::damageOf(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.read(maximumCheckedBytes);
    if (bytes.isEmpty()) {
        return "the file is empty";
    }
    // fromUtf8() puts the replacement character wherever the bytes are not valid UTF-8, so finding
    // it shows that the content is not text.
    if (bytes.contains('\0') || QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter)) {
        return "the file is not text";
    }
    if (QSettings(path, QSettings::IniFormat).status() != QSettings::NoError) {
        return "the file cannot be parsed";
    }
    // QSettings takes nearly anything; the receiver writes only sections and key=value lines.
    for (const QByteArray& raw : bytes.split('\n')) {
        // Trimming also removes a carriage return, so a file with Windows line ends passes.
        const QByteArray line = raw.trimmed();
        const bool sound = line.isEmpty() || line.startsWith(';') || line.startsWith('#') ||
                           (line.startsWith('[') && line.endsWith(']')) || line.contains('=');
        if (!sound) {
            return "the file is cut short or holds a line that is not a setting";
        }
    }
    return std::nullopt;
}

// Takes the first free name, so files kept earlier stay. When every name is taken or the rename
// fails, the answer is empty and the values and the damage remain.
std::optional<std::string> QtPreferences::keepAside() {
    for (int number = 1; number <= maximumKeptAside; ++number) {
        QString kept = path_ + QStringLiteral(".broken");
        if (number > 1) {
            kept += u'-' + QString::number(number);
        }
        if (QFileInfo::exists(kept)) {
            continue;
        }
        if (!QFile::rename(path_, kept)) {
            return std::nullopt;
        }
        // The file is gone from path_ now, so the values in memory go too; the next set() starts
        // from an empty map and makes a new file.
        values_.clear();
        damage_.reset();
        return kept.toStdString();
    }
    return std::nullopt;
}

// Copies everything into a map, so no QSettings object outlives the call. A missing file gives an
// empty map.
QtPreferences::Values QtPreferences::read(const QString& path) {
    Values values;
    if (!QFileInfo(path).isFile()) {
        return values;
    }
    const QSettings settings(path, QSettings::IniFormat);
    for (const auto& key : settings.allKeys()) {
        values[key] = settings.value(key);
    }
    return values;
}

// Looks only in memory: what another process saved shows up here after the next successful set().
// An unknown key gives an invalid QVariant, which the typed getters turn into nullopt.
QVariant QtPreferences::value(const std::string& key) const {
    const auto found = values_.find(QString::fromStdString(key));
    return found == values_.end() ? QVariant() : found->second;
}

// Works on a fresh copy from the file and adopts it only once it is written, so after a failure
// values_ still holds the old values and lastProblem_ says why.
bool QtPreferences::set(const std::string& key, QVariant value) {
    auto values = read(path_);
    values[QString::fromStdString(key)] = std::move(value);
    const QFileInfo file(path_);
    const auto result = PrivateFileReplacement::replace(
        QFile::encodeName(file.absolutePath()).toStdString(),
        QFile::encodeName(file.fileName()).toStdString(), iniText(values));
    if (!result.written) {
        lastProblem_ = result.problem;
        return false;
    }
    lastProblem_.clear();
    values_ = std::move(values);
    return true;
}

// canConvert() looks at the type, not the text. toBool() then takes an empty string, "0" and
// "false" as false and any other string as true.
std::optional<bool> QtPreferences::boolValue(const std::string& key) {
    const auto found = value(key);
    if (!found.isValid() || !found.canConvert<bool>()) {
        return std::nullopt;
    }
    return found.toBool();
}

bool QtPreferences::setBool(const std::string& key, bool value) {
    return set(key, value);
}

std::optional<std::string> QtPreferences::stringValue(const std::string& key) {
    const auto found = value(key);
    if (!found.isValid() || !found.canConvert<QString>()) {
        return std::nullopt;
    }
    return found.toString().toStdString();
}

bool QtPreferences::setString(const std::string& key, const std::string& value) {
    return set(key, QString::fromStdString(value));
}

// The flag tells a real 0 from text that is no number: "12" gives 12, "abc" gives nullopt.
std::optional<std::int64_t> QtPreferences::integerValue(const std::string& key) {
    const auto found = value(key);
    bool isInteger = false;
    const auto integer = found.toLongLong(&isInteger);
    if (!found.isValid() || !isInteger) {
        return std::nullopt;
    }
    return integer;
}

// qlonglong gives the QVariant the LongLong type iniValue() handles, whichever type std::int64_t
// is on the platform.
bool QtPreferences::setInteger(const std::string& key, std::int64_t value) {
    return set(key, QVariant::fromValue<qlonglong>(value));
}

}  // namespace nimbletrace
