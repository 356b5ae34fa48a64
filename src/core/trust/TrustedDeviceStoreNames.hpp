// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>

namespace nimbletrace {

/// The secret item names the trusted device store reads and writes.
struct TrustedDeviceStoreNames {
    std::string service;
    /// Service of trust data left by an earlier layout; read, reduced and deleted, never created.
    std::string legacyService;
    std::string recordsAccount;
    std::string legacyTokensAccount;
    std::string revokedTokensAccount;

    /// This receiver's own item names.
    static TrustedDeviceStoreNames standard();
};

}  // namespace nimbletrace
