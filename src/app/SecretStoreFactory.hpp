// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/SecretStoreKind.hpp"
#include "ports/Preferences.hpp"
#include "ports/SecretItemAccess.hpp"

namespace nimbletrace {

class RecordingSecretItemAccess;

/// The concrete store for a request: secretService or file, or nothing with a message for the
/// user in errorText. secretServiceAvailable is asked only when the answer depends on it.
std::optional<SecretStoreKind> chooseSecretStore(
    SecretStoreKind requested, std::optional<SecretStoreKind> recorded,
    const std::function<bool()>& secretServiceAvailable, std::string& errorText);

/// The backend chosen for the request and the store recorded in preferences; it records
/// itself there when it first stores a secret. Nothing, with a message for the user in
/// errorText, when that store cannot be used.
std::unique_ptr<RecordingSecretItemAccess> makeSecretItemAccess(SecretStoreKind requested,
                                                                Preferences& preferences,
                                                                std::string& errorText);

/// As above; an explicit store is recorded at once. A store given explicitly that holds none of
/// the receiver's secrets, while the recorded one holds some (or cannot be asked), is refused
/// with the way to switch unless `switchConfirmed` (--yes): nothing is ever deleted.
std::unique_ptr<RecordingSecretItemAccess> makeSecretItemAccess(SecretStoreKind requested,
                                                                bool switchConfirmed,
                                                                Preferences& preferences,
                                                                std::string& errorText);

}  // namespace nimbletrace
