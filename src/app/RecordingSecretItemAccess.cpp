// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/RecordingSecretItemAccess.hpp"

#include <iostream>
#include <utility>

#include "core/crypto/SecretErasure.hpp"

namespace nimbletrace {

// Wraps a secret store so that the first secret kept in it also writes the store's name to the
// preferences. Reads and deletions go straight to the backend, and so do writes and updates once
// the store is recorded. Until then, both first read the old item, change it, try to record, and
// put the old item back if that fails.
RecordingSecretItemAccess::RecordingSecretItemAccess(std::unique_ptr<SecretItemAccess> backend,
                                                     SecretStoreKind kind, Preferences& preferences)
    : backend_(std::move(backend)), kind_(kind), preferences_(preferences) {}

SecretItemRead RecordingSecretItemAccess::readData(const std::string& service,
                                                   const std::string& account) {
    return backend_->readData(service, account);
}

// The record follows the secrets, and a secret stored where a later `auto` start would not look
// for it would be lost to that start: when the record cannot be made, the first write is taken
// back and fails.
bool RecordingSecretItemAccess::writeData(const Bytes& data, const std::string& service,
                                          const std::string& account) {
    if (isRecorded()) {
        return backend_->writeData(data, service, account);
    }
    auto previous = backend_->readData(service, account);
    // An item that cannot be read could not be put back either, so nothing is written over it.
    const bool written = !previous.isUnreadable() && backend_->writeData(data, service, account);
    // If the write fails, record is not tried. If record fails, the comma expression runs restore
    // and then yields false.
    const bool kept = written && (record() || (restore(previous, service, account), false));
    eraseSecret(previous);
    return kept;
}

void RecordingSecretItemAccess::updateData(const Bytes& data, const std::string& service,
                                           const std::string& account) {
    if (isRecorded()) {
        backend_->updateData(data, service, account);
        return;
    }
    auto previous = backend_->readData(service, account);
    // An absent item is left absent and nothing is recorded. As there is no return value, a failed
    // record shows only in the restored item and the message on standard error.
    if (previous.isFound()) {
        backend_->updateData(data, service, account);
        if (!record()) {
            restore(previous, service, account);
        }
    }
    eraseSecret(previous);
}

bool RecordingSecretItemAccess::deleteItem(const std::string& service, const std::string& account) {
    return backend_->deleteItem(service, account);
}

bool RecordingSecretItemAccess::isRecorded() {
    // Once true, the flag saves further reads of the preferences. A record from an earlier run
    // counts too, but one that names another store does not, and the next write replaces it.
    if (!recorded_ &&
        preferences_.stringValue(secretStorePreferenceKey) == secretStoreName(kind_)) {
        recorded_ = true;
    }
    return recorded_;
}

void RecordingSecretItemAccess::restore(const SecretItemRead& previous, const std::string& service,
                                        const std::string& account) {
    if (previous.isFound()) {
        backend_->writeData(previous.data(), service, account);
    } else {
        // There was no item before, so taking the write back means deleting it.
        backend_->deleteItem(service, account);
    }
}

void RecordingSecretItemAccess::eraseSecret(SecretItemRead& read) {
    // The qualified name picks the namespace function; the plain name would find this member.
    nimbletrace::eraseSecret(read.data());
}

bool RecordingSecretItemAccess::record() {
    if (recorded_) {
        return true;
    }
    if (!preferences_.setString(secretStorePreferenceKey, std::string(secretStoreName(kind_)))) {
        // recorded_ stays false, so the next write tries again, while this flag keeps the message
        // from repeating.
        if (!reportedFailure_) {
            reportedFailure_ = true;
            std::cerr << "Nimbletrace Receiver cannot record which secret store it uses (the "
                         "preferences file cannot be written), so it stores no secret: a later "
                         "start would not look for it there. Free space in or repair "
                         "$XDG_CONFIG_HOME/nimbletrace, then try again."
                      << std::endl;
        }
        return false;
    }
    recorded_ = true;
    return true;
}

}  // namespace nimbletrace
