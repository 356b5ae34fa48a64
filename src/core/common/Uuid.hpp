// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbletrace {

/// A 128-bit UUID. Text forms are the canonical 8-4-4-4-12 hexadecimal groups with hyphens.
class Uuid {
  public:
    using Bytes = std::array<std::uint8_t, 16>;

    Uuid() = default;
    explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    /// Canonical text in either case (36 characters); anything else is nothing.
    static std::optional<Uuid> parse(std::string_view text);

    /// A random version 4 UUID; nothing when the random source fails.
    static std::optional<Uuid> random();

    /// A version 4 UUID made from 16 random bytes (version and variant bits set).
    static Uuid version4(Bytes randomBytes);

    std::string lowercaseText() const;
    std::string uppercaseText() const;
    const Bytes& bytes() const { return bytes_; }

    auto operator<=>(const Uuid&) const = default;

  private:
    std::string text(bool uppercase) const;

    Bytes bytes_{};
};

}  // namespace nimbletrace
