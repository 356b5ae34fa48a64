// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbletrace {

/// The one wire message: every line a controller sends is one JSON object of this shape.
struct InputMessage {
    enum class Kind { pair, resume, heartbeat, move, click, scroll, mouseDown, mouseUp };

    /// Largest magnitude of `dx` and `dy` that `isValidInput` admits.
    static constexpr double maximumDeltaMagnitude = 10000.0;

    Kind kind = Kind::heartbeat;
    double dx = 0.0;
    double dy = 0.0;
    std::int64_t button = 0;
    // Defaulted explicitly so that designated initializers may leave them out.
    std::optional<std::string> code{}, token{}, deviceID{}, deviceName{};

    /// Decodes one line's bytes (UTF-8 JSON, without its '\n'); nothing on any decoding failure.
    /// Never throws. Rules worth knowing beyond the plain field types:
    /// - a repeated key counts by its last occurrence (as nlohmann's own objects keep it);
    /// - "button" written as an integer must fit an int64 exactly; written with a fraction or an
    ///   exponent it is judged by its nearest double, as a decoder that holds every JSON number as
    ///   a double judges it (controllers may write 1.0): 1.0, 1e0 and -0.0 decode, 1.5 and 9.3e18
    ///   fail;
    /// - a number too large for a double (1e400) fails; a leading UTF-8 byte order mark is
    ///   skipped; invalid UTF-8 fails.
    /// Lines of the common shape go through InputMessageFastPath, the rest through
    /// decodeFully(); both hold every rule above.
    static std::optional<InputMessage> decode(std::string_view line);
    /// The full decoder alone, for any line.
    static std::optional<InputMessage> decodeFully(std::string_view line);

    /// A compact JSON object: "kind", "dx", "dy" and "button" always, each optional string only
    /// when present. Never throws: a non-finite delta is written as null (which does not decode)
    /// and invalid UTF-8 in a string is replaced by U+FFFD.
    std::string encode() const;

    /// Overwrites the PIN and token this message carries, once they have been used.
    void eraseSecrets();

    /// The validity rule that an authorised session applies to every message.
    bool isValidInput() const;

    /// The wire name of a kind, and the kind named exactly (case-sensitive) by a wire name.
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(std::string_view rawValue);

    bool operator==(const InputMessage&) const = default;
};

}  // namespace nimbletrace
