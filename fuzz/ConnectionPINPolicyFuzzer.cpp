// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Arbitrary bytes as a candidate Connection PIN. Checks that an accepted PIN is 8 to 12 ASCII
// digits with at least five different ones, and that the policy agrees with a plain second
// reading of the rules that builds each forbidden pattern and compares.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "FuzzInvariant.hpp"
#include "core/trust/ConnectionPINPolicy.hpp"

namespace nimbletrace {
namespace {

using fuzzing::require;

constexpr std::size_t shortestPIN = 8;
constexpr std::size_t longestPIN = 12;
constexpr std::size_t fewestDistinctDigits = 5;

bool isAsciiDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

/// The run that starts with the PIN's first digit and steps by `step` (mod 10), as long as
/// the PIN.
std::string runFrom(std::string_view pin, int step) {
    std::string run;
    int digit = pin.front() - '0';
    for (std::size_t i = 0; i < pin.size(); ++i) {
        run.push_back(static_cast<char>('0' + digit));
        digit = (digit + step + 10) % 10;
    }
    return run;
}

bool isBlockWrittenOver(std::string_view pin) {
    for (std::size_t block = 1; block <= pin.size() / 2; ++block) {
        if (pin.size() % block != 0) {
            continue;
        }
        std::string repeated;
        while (repeated.size() < pin.size()) {
            repeated.append(pin.substr(0, block));
        }
        if (repeated == pin) {
            return true;
        }
    }
    return false;
}

bool referenceIsAcceptable(std::string_view pin) {
    if (pin.size() < shortestPIN || pin.size() > longestPIN || !isAsciiDigits(pin)) {
        return false;
    }
    if (std::set<char>(pin.begin(), pin.end()).size() < fewestDistinctDigits) {
        return false;
    }
    return pin != runFrom(pin, 1) && pin != runFrom(pin, -1) && !isBlockWrittenOver(pin);
}

}  // namespace
}  // namespace nimbletrace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nimbletrace;
    const std::string_view pin(reinterpret_cast<const char*>(data), size);
    const bool accepted = ConnectionPINPolicy::isAcceptable(pin);
    if (accepted) {
        require(pin.size() >= shortestPIN && pin.size() <= longestPIN, "8 to 12 characters");
        require(isAsciiDigits(pin), "ASCII digits only");
        require(std::set<char>(pin.begin(), pin.end()).size() >= fewestDistinctDigits,
                "at least five different digits");
    }
    require(accepted == referenceIsAcceptable(pin), "the policy agrees with the rules");
    return 0;
}
