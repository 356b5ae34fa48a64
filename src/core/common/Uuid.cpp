// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/common/Uuid.hpp"

#include "core/crypto/SecureRandom.hpp"

namespace nimbletrace {
namespace {

// Converts between 16 raw bytes and 36-character hyphenated text, and makes random UUIDs. The
// parser and the formatter place hyphens by separate rules that must agree: text offsets 8, 13, 18
// and 23 here are byte indexes 4, 6, 8 and 10 there. Random bytes pass through the version 4 step
// before they become a UUID.
constexpr std::size_t canonicalLength = 36;

bool isHyphenPosition(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != canonicalLength) {
        return std::nullopt;
    }
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            // A hyphen leaves nibble alone, so it counts just the 32 digits and nibble / 2 stays
            // within 0 to 15.
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0) {
            return std::nullopt;
        }
        // The first digit of a pair fills the high half: for "a7", 10 << 4 stores 0xA0, then OR
        // with 7 gives 0xA7. This needs bytes to start zeroed.
        bytes[nibble / 2] =
            static_cast<std::uint8_t>(bytes[nibble / 2] | (nibble % 2 == 0 ? value << 4 : value));
        ++nibble;
    }
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::random() {
    Bytes bytes{};
    if (!fillSecureRandom(bytes)) {
        return std::nullopt;
    }
    return version4(bytes);
}

Uuid Uuid::version4(Bytes bytes) {
    // Only six bits are overwritten: 0xE7 in byte 6 becomes 0x47, and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::string Uuid::lowercaseText() const {
    return text(false);
}

std::string Uuid::uppercaseText() const {
    return text(true);
}

std::string Uuid::text(bool uppercase) const {
    const char* digits = uppercase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(canonicalLength);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out += '-';
        }
        out += digits[bytes_[i] >> 4];
        out += digits[bytes_[i] & 0x0F];
    }
    return out;
}

}  // namespace nimbletrace
