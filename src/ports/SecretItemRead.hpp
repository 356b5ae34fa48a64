// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <utility>

#include "ports/Bytes.hpp"

namespace nimbletrace {

/// What reading one secret item found. "Could not read" (a locked collection, a deadline, a bus
/// or I/O error) is kept apart from "no such item": a store that took one for the other would
/// write over items it never saw.
class SecretItemRead {
  public:
    enum class Outcome { found, absent, unreadable };

    static SecretItemRead found(Bytes data) { return {Outcome::found, std::move(data)}; }
    static SecretItemRead absent() { return {Outcome::absent, {}}; }
    static SecretItemRead unreadable() { return {Outcome::unreadable, {}}; }

    Outcome outcome() const { return outcome_; }
    bool isFound() const { return outcome_ == Outcome::found; }
    bool isAbsent() const { return outcome_ == Outcome::absent; }
    bool isUnreadable() const { return outcome_ == Outcome::unreadable; }
    /// The item's content when found; empty otherwise.
    const Bytes& data() const { return data_; }
    /// The same, for a holder that wipes the secret once it is done with it.
    Bytes& data() { return data_; }

    bool operator==(const SecretItemRead&) const = default;

  private:
    SecretItemRead(Outcome outcome, Bytes data) : outcome_(outcome), data_(std::move(data)) {}

    Outcome outcome_;
    Bytes data_;
};

}  // namespace nimbletrace
