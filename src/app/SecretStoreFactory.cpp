// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/SecretStoreFactory.hpp"

#include "adapters/secret_file/FileSecretItemAccess.hpp"
#include "adapters/secret_service/LibsecretItemAccess.hpp"
#include "app/RecordingSecretItemAccess.hpp"

namespace nimbletrace {
namespace {

constexpr const char* secretServiceMissing =
    "No Secret Service answers on the session bus (is gnome-keyring or another keyring "
    "running?). Start one, or use --secret-store file.";
constexpr const char* recordedSecretServiceMissing =
    "Nimbletrace Receiver keeps its Connection PIN, devices and identity in the Secret Service "
    "(recorded in its preferences), but no Secret Service answers on the session bus. Start "
    "the keyring (gnome-keyring or another), or choose a store with --secret-store; files "
    "would start a second, empty store.";

std::unique_ptr<SecretItemAccess> makeFileBackend(std::string& errorText) {
    const auto folder = FileSecretItemAccess::defaultFolder();
    if (!folder) {
        errorText =
            "Cannot choose a folder for the secret store: neither XDG_DATA_HOME nor HOME is an "
            "absolute path.";
        return nullptr;
    }
    return std::make_unique<FileSecretItemAccess>(*folder);
}

std::optional<SecretStoreKind> recordedStore(Preferences& preferences) {
    const auto text = preferences.stringValue(secretStorePreferenceKey);
    const auto kind = text ? parseSecretStoreKind(*text) : std::nullopt;
    // Only a concrete store counts as a record.
    return kind == SecretStoreKind::automatic ? std::nullopt : kind;
}

}  // namespace

std::optional<SecretStoreKind> parseSecretStoreKind(std::string_view text) {
    if (text == "auto") {
        return SecretStoreKind::automatic;
    }
    if (text == "secret-service") {
        return SecretStoreKind::secretService;
    }
    if (text == "file") {
        return SecretStoreKind::file;
    }
    return std::nullopt;
}

std::string_view secretStoreName(SecretStoreKind kind) {
    switch (kind) {
        case SecretStoreKind::automatic:
            return "auto";
        case SecretStoreKind::secretService:
            return "secret-service";
        case SecretStoreKind::file:
            return "file";
    }
    return "auto";
}

std::optional<SecretStoreKind> chooseSecretStore(
    SecretStoreKind requested, std::optional<SecretStoreKind> recorded,
    const std::function<bool()>& secretServiceAvailable, std::string& errorText) {
    if (requested == SecretStoreKind::file ||
        (requested == SecretStoreKind::automatic && recorded == SecretStoreKind::file)) {
        return SecretStoreKind::file;
    }
    if (secretServiceAvailable()) {
        return SecretStoreKind::secretService;
    }
    if (requested == SecretStoreKind::secretService) {
        errorText = secretServiceMissing;
        return std::nullopt;
    }
    if (recorded == SecretStoreKind::secretService) {
        errorText = recordedSecretServiceMissing;
        return std::nullopt;
    }
    return SecretStoreKind::file;
}

std::unique_ptr<RecordingSecretItemAccess> makeSecretItemAccess(SecretStoreKind requested,
                                                                Preferences& preferences,
                                                                std::string& errorText) {
    const auto chosen = chooseSecretStore(requested, recordedStore(preferences),
                                          &LibsecretItemAccess::isAvailable, errorText);
    if (!chosen) {
        return nullptr;
    }
    std::unique_ptr<SecretItemAccess> backend = *chosen == SecretStoreKind::secretService
                                                    ? std::make_unique<LibsecretItemAccess>()
                                                    : makeFileBackend(errorText);
    if (!backend) {
        return nullptr;
    }
    return std::make_unique<RecordingSecretItemAccess>(std::move(backend), *chosen, preferences);
}

}  // namespace nimbletrace
