// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>
#include <string>

#include "app/SecretStoreKind.hpp"
#include "ports/Preferences.hpp"
#include "ports/SecretItemAccess.hpp"

namespace nimbletrace {

/// The chosen secret store, which records in the preferences that it holds this user's secrets
/// as soon as it has stored one: from then on `--secret-store auto` keeps to it. A store that
/// cannot be recorded keeps nothing: the first write is taken back and fails, and standard
/// error says why, once.
class RecordingSecretItemAccess : public SecretItemAccess {
  public:
    RecordingSecretItemAccess(std::unique_ptr<SecretItemAccess> backend, SecretStoreKind kind,
                              Preferences& preferences);

    SecretItemRead readData(const std::string& service, const std::string& account) override;
    bool writeData(const Bytes& data, const std::string& service,
                   const std::string& account) override;
    void updateData(const Bytes& data, const std::string& service,
                    const std::string& account) override;
    bool deleteItem(const std::string& service, const std::string& account) override;
    std::string lastFailure() const override { return backend_->lastFailure(); }

    SecretItemAccess& backend() { return *backend_; }
    SecretStoreKind kind() const { return kind_; }

    /// Records this store as the one that holds the secrets (done by the first write, or at
    /// once for a store chosen explicitly); false, said once on standard error, when the
    /// preferences could not be written.
    bool record();

  private:
    bool isRecorded();
    void restore(const SecretItemRead& previous, const std::string& service,
                 const std::string& account);
    static void eraseSecret(SecretItemRead& read);

  private:
    std::unique_ptr<SecretItemAccess> backend_;
    SecretStoreKind kind_;
    Preferences& preferences_;
    bool recorded_ = false;
    bool reportedFailure_ = false;
};

}  // namespace nimbletrace
