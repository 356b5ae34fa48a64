// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <set>
#include <string>

#include "core/trust/TrustedDeviceStore.hpp"
#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// The trust tokens as last read from the store: those that may resume, and those revoked but
/// still in their recovery period. While the store cannot be read (a locked keyring) the
/// listener and resumes go on with these, so trusted devices are not locked out.
class HeldTrustTokens {
  public:
    explicit HeldTrustTokens(const TrustedDeviceStore& store) : store_(store) {}

    /// Reads the tokens that may resume again; false, keeping those held, when it cannot.
    bool readAccepted();
    /// The same, and the revoked tokens still in their recovery period at `now`.
    bool readAll(WallInstant now);

    /// Every held token is compared in full, so timing tells nothing about near misses.
    bool isAccepted(const std::string& token) const;
    /// What the listener takes keys for: the accepted and the recoverable revoked tokens.
    std::set<std::string> listenerTokens() const;

  private:
    const TrustedDeviceStore& store_;
    std::set<std::string> accepted_;
    std::set<std::string> revoked_;
};

}  // namespace nimbletrace
