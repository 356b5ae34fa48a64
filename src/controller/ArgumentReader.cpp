// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ArgumentReader.hpp"

namespace nimbletrace::controller {

std::string_view ArgumentReader::next() {
    current_ = arguments_.at(next_++);
    return current_;
}

std::string ArgumentReader::value() {
    if (next_ >= arguments_.size()) {
        fail(std::string(current_) + " needs a value");
        return {};
    }
    return std::string(arguments_[next_++]);
}

int ArgumentReader::number(int low, int high, const char* what) {
    const auto text = value();
    const auto parsed = numberFrom<int>(text, low, high);
    if (!parsed) {
        fail(std::string(current_) + " wants " + what + " from " + std::to_string(low) + " to " +
             std::to_string(high));
    }
    return parsed.value_or(0);
}

void ArgumentReader::fail(std::string text) {
    if (error_.empty()) {
        error_ = std::move(text);
    }
}

}  // namespace nimbletrace::controller
