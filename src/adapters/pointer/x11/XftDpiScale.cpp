// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/x11/XftDpiScale.hpp"

#include <charconv>
#include <cmath>
#include <optional>

namespace nimbletrace {

namespace {

/// Far past any screen (8x); a larger value is a typo, not a setting to move the pointer by.
constexpr double largestDpi = 768.0;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<double> dpiOnLine(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "Xft.dpi") {
        return std::nullopt;
    }
    const auto value = trimmed(line.substr(colon + 1));
    double dpi = 0.0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
    if (error != std::errc{} || end != value.data() + value.size()) {
        return std::nullopt;
    }
    return dpi;
}

}  // namespace

double XftDpiScale::fromResources(std::string_view resources) {
    std::optional<double> dpi;
    while (!resources.empty()) {
        const auto newline = resources.find('\n');
        // The database's last entry for a name holds, as Xrm's merge does.
        if (const auto onLine = dpiOnLine(resources.substr(0, newline))) {
            dpi = onLine;
        }
        if (newline == std::string_view::npos) {
            break;
        }
        resources.remove_prefix(newline + 1);
    }
    if (!dpi || !std::isfinite(*dpi) || *dpi <= 0.0 || *dpi > largestDpi) {
        return 1.0;
    }
    return *dpi / unscaledDpi;
}

}  // namespace nimbletrace
