// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/StoredConnectionPIN.hpp"

#include "adapters/preferences/QtPreferences.hpp"
#include "app/RecordingSecretItemAccess.hpp"
#include "core/trust/ConnectionPINStore.hpp"

namespace nimbletrace {

StoredConnectionPIN::StoredConnectionPIN(SecretStoreKind requested) : requested_(requested) {}

StoredConnectionPIN::~StoredConnectionPIN() = default;

QString StoredConnectionPIN::read() {
    if (!secrets_) {
        preferences_ = std::make_unique<QtPreferences>();
        std::string problem;
        secrets_ = makeSecretItemAccess(requested_, *preferences_, problem);
        if (!secrets_) {
            return {};
        }
    }
    return QString::fromStdString(ConnectionPINStore::standard(*secrets_).load().value_or(""));
}

}  // namespace nimbletrace
