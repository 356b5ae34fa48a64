// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/NearestName.hpp"

#include <algorithm>
#include <vector>

namespace nimbletrace {
namespace {

// Shorter than this, a common beginning says little: "s" begins serve, status and set-pin.
constexpr std::size_t shortestTellingPrefix = 3;

bool beginsTheOther(std::string_view word, std::string_view name) {
    const auto shorter = std::min(word.size(), name.size());
    return shorter >= shortestTellingPrefix && (word.starts_with(name) || name.starts_with(word));
}

}  // namespace

std::size_t NearestName::editDistance(std::string_view a, std::string_view b) {
    // Rows of the optimal-string-alignment table: two back, one back and the current one.
    std::vector<std::size_t> older(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], older[j - 2] + 1);
            }
        }
        older.swap(previous);
        previous.swap(current);
    }
    return previous[b.size()];
}

std::optional<std::string_view> NearestName::among(std::string_view word,
                                                   std::span<const std::string_view> names) {
    const std::size_t allowed = std::max<std::size_t>(1, word.size() / 3);
    std::optional<std::string_view> nearest;
    std::size_t nearestDistance = 0;
    for (const auto name : names) {
        const auto distance = editDistance(word, name);
        if (distance > allowed && !beginsTheOther(word, name)) {
            continue;
        }
        if (!nearest || distance < nearestDistance) {
            nearest = name;
            nearestDistance = distance;
        }
    }
    return nearest;
}

}  // namespace nimbletrace
