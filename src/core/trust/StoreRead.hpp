// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <utility>

namespace nimbletrace {

/// What a store read, kept apart from a secret store that could not be read at all. A caller
/// that writes must never take an unreadable store for an empty one: it would write over
/// records it never saw.
template <typename T>
class StoreRead {
  public:
    static StoreRead found(T value) { return StoreRead(std::move(value)); }
    static StoreRead unreadable() { return StoreRead(); }

    bool isReadable() const { return value_.has_value(); }
    /// Only when readable.
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    /// The value, or `fallback` when the store could not be read: for the readers that fold
    /// every failure into an empty result.
    T valueOr(T fallback) const& { return value_ ? *value_ : std::move(fallback); }
    T valueOr(T fallback) && { return value_ ? std::move(*value_) : std::move(fallback); }

  private:
    StoreRead() = default;
    explicit StoreRead(T value) : value_(std::move(value)) {}

    std::optional<T> value_;
};

}  // namespace nimbletrace
