// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/machine_info/LocalComputerName.hpp"

#include <unistd.h>

#include <array>
#include <fstream>
#include <optional>
#include <string_view>

namespace nimbletrace {
namespace {

// Finds a name for this computer by trying sources in order: the pretty host name in the
// machine-info file, the system's host name, then a fixed fallback. A source that fails or gives
// an empty text passes on to the next, so the result is never empty.
constexpr std::string_view prettyHostnameKey = "PRETTY_HOSTNAME=";
constexpr std::string_view fallbackName = "Mac";
constexpr std::string_view blanks = " \t\r";

// Inside double quotes a backslash escapes only these; elsewhere it stays as written.
constexpr std::string_view escapableInDoubleQuotes = "\"\\$`";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        // Past this check a non-blank character exists, so the search from the end succeeds too
        // and the length is at least 1.
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::optional<std::string> prettyHostname(const std::filesystem::path& machineInfo) {
    std::ifstream file(machineInfo);
    std::string line;
    std::optional<std::string> found;
    while (std::getline(file, line)) {
        const auto assignment = trimmed(line);
        if (assignment.starts_with(prettyHostnameKey)) {
            // Badly quoted text gives nothing here, which also discards a valid value from an
            // earlier line.
            found = unquoteShellValue(assignment.substr(prettyHostnameKey.size()));
        }
    }
    return found;  // the last assignment wins, as in a shell
}

std::optional<std::string> hostName() {
    // The last byte is kept from gethostname and stays zero, so the text ends inside the buffer
    // even if a long name is cut.
    std::array<char, 256> buffer{};
    if (gethostname(buffer.data(), buffer.size() - 1) != 0) {
        return std::nullopt;
    }
    return std::string(buffer.data());
}

}  // namespace

std::optional<std::string> unquoteShellValue(std::string_view text) {
    std::string value;
    char quote = 0;
    // quote holds the quote character now open, or 0 outside quotes. For "a\"b\n" in double quotes
    // the result is a"b\n: the escaped quote is taken alone, while the backslash before n is kept
    // and n follows on the next pass.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            } else {
                value += c;
            }
        } else if (c == '\\') {
            // A backslash at the very end has nothing to escape, so the text counts as unbalanced.
            if (i + 1 == text.size()) {
                return std::nullopt;
            }
            const char next = text[i + 1];
            if (quote == '"' && escapableInDoubleQuotes.find(next) == std::string_view::npos) {
                value += c;
            } else {
                value += next;
                ++i;
            }
        } else if (c == '"' || (c == '\'' && quote == 0)) {
            quote = quote == c ? 0 : c;
        } else {
            value += c;
        }
    }
    if (quote != 0) {
        return std::nullopt;
    }
    return value;
}

std::string localComputerName(const std::filesystem::path& machineInfo) {
    if (auto pretty = prettyHostname(machineInfo); pretty && !pretty->empty()) {
        return *pretty;
    }
    if (auto host = hostName(); host && !host->empty()) {
        return *host;
    }
    return std::string(fallbackName);
}

}  // namespace nimbletrace
