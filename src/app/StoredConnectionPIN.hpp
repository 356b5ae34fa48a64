// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QString>
#include <memory>

#include "app/SecretStoreFactory.hpp"

namespace nimbletrace {

class QtPreferences;
class RecordingSecretItemAccess;

/// The Connection PIN as the window reveals it: read, never written, from the same secret
/// store the receiver uses (the one recorded in the preferences, or the one the same choice
/// takes), so the PIN never has to travel on the bus. The store is opened at the first read.
class StoredConnectionPIN {
  public:
    explicit StoredConnectionPIN(SecretStoreKind requested);
    ~StoredConnectionPIN();
    StoredConnectionPIN(const StoredConnectionPIN&) = delete;
    StoredConnectionPIN& operator=(const StoredConnectionPIN&) = delete;

    /// The stored PIN when it follows the rules, else empty.
    QString read();

  private:
    SecretStoreKind requested_;
    std::unique_ptr<QtPreferences> preferences_;
    std::unique_ptr<RecordingSecretItemAccess> secrets_;
};

}  // namespace nimbletrace
