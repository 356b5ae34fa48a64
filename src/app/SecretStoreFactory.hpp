// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ports/Preferences.hpp"
#include "ports/SecretItemAccess.hpp"

namespace nimbletrace {

class RecordingSecretItemAccess;

/// Where secret items live: chosen once at start-up, here and nowhere else.
enum class SecretStoreKind {
    automatic,      // the store recorded in the preferences; without a record the Secret
                    // Service when one answers on the session bus, else files
    secretService,  // the Secret Service only
    file,           // files in the user's private data folder only
};

/// The preference that records which store holds this user's secrets, so that every later
/// launch, with or without a session bus, finds the same PIN, devices and identity.
inline constexpr const char* secretStorePreferenceKey = "receiver.secret-store";

/// "auto", "secret-service" or "file"; anything else is nothing.
std::optional<SecretStoreKind> parseSecretStoreKind(std::string_view text);
/// The option's word for a concrete store ("secret-service" or "file"), as recorded.
std::string_view secretStoreName(SecretStoreKind kind);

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

/// "the Secret Service" or "the file store", for messages.
std::string secretStoreTitle(SecretStoreKind kind);

}  // namespace nimbletrace
