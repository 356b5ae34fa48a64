// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Arbitrary bytes as one line for both decoders: whenever the fast path takes a line, the full
// decoder must make the very same message of it, to the bit of every delta (so -0.0 stays
// -0.0); and a line the full decoder rejects is never one the fast path takes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "FuzzInvariant.hpp"
#include "core/protocol/InputMessage.hpp"
#include "core/protocol/InputMessageFastPath.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nimbletrace;
    using fuzzing::require;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::optional<InputMessage> fast = InputMessageFastPath::decode(line);
    if (!fast) {
        return 0;
    }
    const std::optional<InputMessage> full = InputMessage::decodeFully(line);
    require(full.has_value(), "the full decoder accepts every line the fast path takes");
    require(*fast == *full, "both decoders read the same message");
    require(std::bit_cast<std::uint64_t>(fast->dx) == std::bit_cast<std::uint64_t>(full->dx) &&
                std::bit_cast<std::uint64_t>(fast->dy) == std::bit_cast<std::uint64_t>(full->dy),
            "both decoders read the same deltas, sign of zero included");
    return 0;
}
