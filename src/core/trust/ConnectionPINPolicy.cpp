// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/trust/ConnectionPINPolicy.hpp"

#include <algorithm>
#include <bitset>

namespace nimbletrace {
namespace {

constexpr int digitCount = 10;

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

int digitValue(char c) {
    return c - '0';
}

// Needs digits only: any other character gives an index outside the bitset, and set() throws.
std::size_t distinctDigits(std::string_view pin) {
    std::bitset<digitCount> seen;
    for (const char c : pin) {
        seen.set(static_cast<std::size_t>(digitValue(c)));
    }
    return seen.count();
}

/// True when every digit is the previous one plus step, modulo ten.
bool isRun(std::string_view pin, int step) {
    for (std::size_t i = 1; i < pin.size(); ++i) {
        // Adding digitCount keeps the sum from going negative: after 0 with step -1, (0 - 1 + 10)
        // % 10 expects 9.
        const int expected = (digitValue(pin[i - 1]) + step + digitCount) % digitCount;
        if (digitValue(pin[i]) != expected) {
            return false;
        }
    }
    return true;
}

bool repeatsBlockOf(std::string_view pin, std::size_t blockLength) {
    for (std::size_t i = blockLength; i < pin.size(); ++i) {
        if (pin[i] != pin[i - blockLength]) {
            return false;
        }
    }
    return true;
}

// Stops at half the length, since a repeat needs two copies. For 121212, length 1 fails and length
// 2 divides 6 and matches.
bool isRepeatedBlock(std::string_view pin) {
    for (std::size_t blockLength = 1; blockLength <= pin.size() / 2; ++blockLength) {
        if (pin.size() % blockLength == 0 && repeatsBlockOf(pin, blockLength)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ConnectionPINPolicy::isAcceptable(std::string_view pin) {
    if (pin.size() < minimumLength || pin.size() > maximumLength) {
        return false;
    }
    if (!std::all_of(pin.begin(), pin.end(), isAsciiDigit)) {
        return false;
    }
    if (distinctDigits(pin) < minimumDistinctDigits) {
        return false;
    }
    return !isRun(pin, 1) && !isRun(pin, -1) && !isRepeatedBlock(pin);
}

}  // namespace nimbletrace
