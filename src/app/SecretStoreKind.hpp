// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbletrace {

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

/// "the Secret Service" or "the file store", for messages.
std::string secretStoreTitle(SecretStoreKind kind);

}  // namespace nimbletrace
