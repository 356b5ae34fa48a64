// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/autostart/XdgAutostartEntry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "core/ApplicationIdentifier.hpp"

namespace nimbletrace {
namespace {

// Carriage returns are cut too, since getline leaves one on each line of a file with CRLF endings.
// The result is a view into the caller's text and is valid only as long as that text.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

/// True when the [Desktop Entry] group says Hidden=true.
bool saysHidden(std::istream& entry) {
    std::string line;
    // Keys count only while this is set, so a Hidden=true under some other group does not hide the
    // entry.
    bool inMainGroup = false;
    while (std::getline(entry, line)) {
        const auto text = trimmed(line);
        if (text.starts_with('[')) {
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        const auto equals = text.find('=');
        // Blank lines and lines without a value end here. A commented "#Hidden=true" gets past
        // this test but fails the next, because its key reads "#Hidden".
        if (!inMainGroup || equals == std::string_view::npos) {
            continue;
        }
        if (trimmed(text.substr(0, equals)) == "Hidden") {
            // The first Hidden key decides and the match is exact: "Hidden = true" hides the
            // entry, "Hidden=True" does not.
            return trimmed(text.substr(equals + 1)) == "true";
        }
    }
    return false;
}

// An empty argument must be quoted, or it would vanish from the command line. The cast keeps bytes
// above 0x7f from reaching isalnum as negative values, which is undefined.
bool needsNoQuotes(const std::string& argument) {
    return !argument.empty() && std::all_of(argument.begin(), argument.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' ||
               c == '-' || c == '+' || c == ',' || c == ':' || c == '=';
    });
}

/// One Exec argument, quoted as the desktop entry format asks where it has to be: inside
/// double quotes a backslash escapes `"`, `` ` ``, `$` and `\`; the value as a whole then
/// escapes each backslash again, and a literal `%` is written `%%`.
std::string quotedExecArgument(const std::string& argument) {
    if (needsNoQuotes(argument)) {
        return argument;
    }
    // First pass, the quoting: a$b becomes "a\$b" with its double quotes.
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    // Second pass, over the quoted result, so it also doubles the backslashes just added: "a\$b"
    // becomes "a\\$b", and a single literal backslash ends up as four.
    std::string value;
    for (const char c : quoted) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '%') {
            value += "%%";
        } else {
            value += c;
        }
    }
    return value;
}

// writeEntry refuses such text because a newline would end the Exec line and start a new key.
// Bytes from 0x80 up pass, so UTF-8 paths are accepted.
bool hasControlCharacter(const std::string& text) {
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            return true;
        }
    }
    return false;
}

std::string failure(const std::string& action, const std::filesystem::path& path, int error) {
    return "Could not " + action + " " + path.string() + ": " + std::strerror(error) + ".";
}

}  // namespace

XdgAutostartEntry::XdgAutostartEntry(std::filesystem::path entryPath,
                                     std::filesystem::path executable,
                                     std::vector<std::string> arguments)
    : entryPath_(std::move(entryPath)),
      executable_(std::move(executable)),
      arguments_(std::move(arguments)) {}

std::optional<std::filesystem::path> XdgAutostartEntry::defaultEntryPath() {
    std::filesystem::path configHome;
    const char* xdgConfigHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An empty variable makes a relative path, so it is treated like an unset one.
    if (xdgConfigHome && std::filesystem::path(xdgConfigHome).is_absolute()) {
        configHome = xdgConfigHome;
    } else if (home && std::filesystem::path(home).is_absolute()) {
        configHome = std::filesystem::path(home) / ".config";
    } else {
        return std::nullopt;
    }
    return configHome / "autostart" / (std::string(applicationIdentifier) + ".desktop");
}

// isEnabled compares the file with this text byte for byte, so any change to the wording here
// makes existing enabled entries be rewritten when they are next read.
std::string XdgAutostartEntry::entryText(const std::filesystem::path& executable,
                                         const std::vector<std::string>& arguments) {
    auto command = quotedExecArgument(executable.string());
    for (const auto& argument : arguments) {
        // The separating space is added outside the quoting; a space within an argument stays
        // inside its quotes.
        command += ' ' + quotedExecArgument(argument);
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Nimbletrace Receiver\n"
           "Comment=Precision trackpad receiver for Linux\n"
           "Exec=" +
           command +
           "\n"
           "Icon=" +
           std::string(applicationIdentifier) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostartEntry::isEnabled() {
    std::ifstream entry(entryPath_);
    if (!entry.is_open() || saysHidden(entry)) {
        return false;
    }
    // saysHidden has read to the end and left the stream failed; without clearing that first, the
    // seek would do nothing and the text would come out empty.
    entry.clear();
    entry.seekg(0);
    const std::string text{std::istreambuf_iterator<char>(entry), std::istreambuf_iterator<char>()};
    if (text != entryText(executable_, arguments_)) {
        std::string ignored;  // still enabled; the next toggle reports a folder that refuses
        writeEntry(ignored);
    }
    return true;
}

bool XdgAutostartEntry::setRegistered(bool registered, std::string& errorText) {
    return registered ? writeEntry(errorText) : removeEntry(errorText);
}

bool XdgAutostartEntry::writeEntry(std::string& errorText) {
    if (hasControlCharacter(executable_.string()) ||
        std::any_of(arguments_.begin(), arguments_.end(), hasControlCharacter)) {
        errorText = "The receiver's program path cannot be written into an autostart entry.";
        return false;
    }
    const auto folder = entryPath_.parent_path();
    std::error_code error;
    // Folders that already exist are not an error here.
    std::filesystem::create_directories(folder, error);
    if (error) {
        errorText = failure("create the folder", folder, error.value());
        return false;
    }
    // Write a temporary file beside the entry and rename it over, so a crash never leaves a
    // half-written entry that a desktop would try to start.
    std::string temporary =
        (folder / ("." + std::string(applicationIdentifier) + ".XXXXXX")).string();
    // mkostemp replaces the X's in place, so the string then holds the real file name for the
    // rename or unlink below.
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        errorText = failure("write in the folder", folder, errno);
        return false;
    }
    const auto text = entryText(executable_, arguments_);
    std::size_t written = 0;
    int writeError = 0;
    // write may take only part of the text, so each round continues after the bytes already
    // accepted; an interrupted call is simply repeated.
    while (written < text.size()) {
        const auto result = ::write(descriptor, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            // A result of zero sets no errno, so EIO stands in for it.
            writeError = result < 0 ? errno : EIO;
            break;
        }
        written += static_cast<std::size_t>(result);
    }
    // mkostemp creates the file readable by its owner only, hence the wider mode. The sync comes
    // before the rename so that the final name does not point to contents still missing from the
    // disk.
    if (writeError == 0 && (::fchmod(descriptor, 0644) != 0 || ::fsync(descriptor) != 0)) {
        writeError = errno;
    }
    // The descriptor is closed after a failure as well, and the earlier error is the one kept.
    if (::close(descriptor) != 0 && writeError == 0) {
        writeError = errno;
    }
    // Skipped after any error, which leaves a previous entry untouched.
    if (writeError == 0 && ::rename(temporary.c_str(), entryPath_.c_str()) != 0) {
        writeError = errno;
    }
    if (writeError != 0) {
        ::unlink(temporary.c_str());
        errorText = failure("write", entryPath_, writeError);
        return false;
    }
    return true;
}

bool XdgAutostartEntry::removeEntry(std::string& errorText) {
    // A file that is already absent counts as removed, so switching off twice succeeds.
    if (::unlink(entryPath_.c_str()) != 0 && errno != ENOENT) {
        errorText = failure("remove", entryPath_, errno);
        return false;
    }
    return true;
}

}  // namespace nimbletrace
