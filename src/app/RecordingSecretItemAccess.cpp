// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/RecordingSecretItemAccess.hpp"

#include <utility>

namespace nimbletrace {

RecordingSecretItemAccess::RecordingSecretItemAccess(std::unique_ptr<SecretItemAccess> backend,
                                                     SecretStoreKind kind, Preferences& preferences)
    : backend_(std::move(backend)), kind_(kind), preferences_(preferences) {}

SecretItemRead RecordingSecretItemAccess::readData(const std::string& service,
                                                   const std::string& account) {
    return backend_->readData(service, account);
}

bool RecordingSecretItemAccess::writeData(const Bytes& data, const std::string& service,
                                          const std::string& account) {
    const bool written = backend_->writeData(data, service, account);
    if (written) {
        record();
    }
    return written;
}

void RecordingSecretItemAccess::updateData(const Bytes& data, const std::string& service,
                                           const std::string& account) {
    backend_->updateData(data, service, account);
}

bool RecordingSecretItemAccess::deleteItem(const std::string& service, const std::string& account) {
    return backend_->deleteItem(service, account);
}

void RecordingSecretItemAccess::record() {
    if (recorded_) {
        return;
    }
    const std::string name(secretStoreName(kind_));
    if (preferences_.stringValue(secretStorePreferenceKey) != name) {
        preferences_.setString(secretStorePreferenceKey, name);
    }
    recorded_ = true;
}

}  // namespace nimbletrace
