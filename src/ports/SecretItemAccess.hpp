// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>

#include "ports/Bytes.hpp"
#include "ports/SecretItemRead.hpp"

namespace nimbletrace {

/// Secret items addressed by (service, account), holding opaque bytes. Operations never throw
/// and never interact with the user.
class SecretItemAccess {
  public:
    virtual ~SecretItemAccess() = default;

    /// The item's bytes; or that there is no such item; or that it could not be read now
    /// (locked, timed out, the store failed). Never unlocks, never prompts.
    virtual SecretItemRead readData(const std::string& service, const std::string& account) = 0;

    /// Replaces the item's content whole, creating the item when it does not exist.
    virtual bool writeData(const Bytes& data, const std::string& service,
                           const std::string& account) = 0;

    /// Replaces the content of an existing item; never creates one. The outcome is not reported.
    virtual void updateData(const Bytes& data, const std::string& service,
                            const std::string& account) = 0;

    /// True when the item is gone afterwards: deleted now or already absent.
    virtual bool deleteItem(const std::string& service, const std::string& account) = 0;

    /// Why the last write or delete that failed did, in words for the user ("No space left on
    /// device"); empty when the backend cannot tell.
    virtual std::string lastFailure() const { return {}; }
};

}  // namespace nimbletrace
