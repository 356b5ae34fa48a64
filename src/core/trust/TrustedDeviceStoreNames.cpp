// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/trust/TrustedDeviceStoreNames.hpp"

#include "core/ApplicationIdentifier.hpp"

namespace nimbletrace {

TrustedDeviceStoreNames TrustedDeviceStoreNames::standard() {
    const std::string prefix(applicationIdentifier);
    return TrustedDeviceStoreNames{
        .service = prefix + ".receiver.trusted-devices",
        .legacyService = prefix + ".receiver.trusted-devices-legacy",
        .recordsAccount = "records-v2",
        .legacyTokensAccount = "tokens",
        .revokedTokensAccount = "revoked-recovery-v1",
    };
}

}  // namespace nimbletrace
