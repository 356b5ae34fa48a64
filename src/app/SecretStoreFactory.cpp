// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/SecretStoreFactory.hpp"

#include "adapters/secret_file/FileSecretItemAccess.hpp"
#include "adapters/secret_service/LibsecretItemAccess.hpp"
#include "app/RecordingSecretItemAccess.hpp"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <utility>

#include "core/trust/ConnectionPINStore.hpp"
#include "core/trust/ReceiverIdentityStore.hpp"
#include "core/trust/TrustedDeviceStoreNames.hpp"

namespace nimbletrace {
namespace {

// For a user who asked for the Secret Service by option; the next message is for one whose earlier
// record demands it.
constexpr const char* secretServiceMissing =
    "No Secret Service answers on the session bus (is gnome-keyring or another keyring "
    "running?). Start one, or use --secret-store file.";
constexpr const char* recordedSecretServiceMissing =
    "Nimbletrace Receiver keeps its Connection PIN, devices and identity in the Secret Service "
    "(recorded in its preferences), but no Secret Service answers on the session bus. Start "
    "the keyring (gnome-keyring or another), or choose a store with --secret-store; files "
    "would start a second, empty store.";

// Null, with errorText set, when no default folder can be determined.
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

std::unique_ptr<SecretItemAccess> makeBackend(SecretStoreKind kind, std::string& errorText) {
    if (kind == SecretStoreKind::secretService) {
        return std::make_unique<LibsecretItemAccess>();
    }
    return makeFileBackend(errorText);
}

/// Whether the store holds the receiver's identity, PIN or devices, or cannot tell (a locked
/// keyring): only a store known to hold none of them counts as empty.
bool mayHoldReceiverSecrets(SecretItemAccess& items) {
    const auto devices = TrustedDeviceStoreNames::standard();
    const std::pair<std::string, std::string> names[] = {
        {ReceiverIdentityStore::standardService(),
         std::string(ReceiverIdentityStore::standardAccount)},
        {ConnectionPINStore::standardService(), std::string(ConnectionPINStore::standardAccount)},
        {devices.service, devices.recordsAccount},
    };
    return std::any_of(std::begin(names), std::end(names), [&](const auto& name) {
        return !items.readData(name.first, name.second).isAbsent();
    });
}

std::string switchRefusal(SecretStoreKind recorded, SecretStoreKind chosen) {
    const auto from = secretStoreTitle(recorded);
    const auto to = secretStoreTitle(chosen);
    return "Nimbletrace Receiver keeps its Connection PIN, devices and identity in " + from +
           " (recorded in its preferences), and " + to +
           " holds none of them: switching would start an empty receiver that paired devices "
           "no longer know. Nothing was changed. To switch anyway, give --secret-store " +
           std::string(secretStoreName(chosen)) + " --yes (nothing is deleted from " + from +
           "; go back with --secret-store " + std::string(secretStoreName(recorded)) + ").";
}

std::optional<SecretStoreKind> recordedStore(Preferences& preferences) {
    const auto text = preferences.stringValue(secretStorePreferenceKey);
    // Missing and unknown text both end as no record, so a damaged preference acts like a first
    // launch.
    const auto kind = text ? parseSecretStoreKind(*text) : std::nullopt;
    // Only a concrete store counts as a record.
    return kind == SecretStoreKind::automatic ? std::nullopt : kind;
}

/// Why the preferences cannot say where the secrets are, when they cannot: damaged, or naming
/// a store this version does not know.
std::optional<std::string> preferencesDamage(Preferences& preferences) {
    if (auto damage = preferences.damage()) {
        return damage;
    }
    const auto text = preferences.stringValue(secretStorePreferenceKey);
    if (text && !parseSecretStoreKind(*text)) {
        return "it names an unknown secret store, \"" + *text + "\"";
    }
    return std::nullopt;
}

/// Damaged preferences are moved aside and said so on standard error; the store is then found
/// by where the secrets are, never taken for a new empty one.
bool keepDamagedPreferencesAside(Preferences& preferences) {
    const auto damage = preferencesDamage(preferences);
    if (!damage) {
        return false;
    }
    const auto kept = preferences.keepAside();
    std::cerr << "Nimbletrace Receiver could not read its preferences (" << *damage << "); "
              << (kept ? "they are kept as " + *kept : std::string("they could not be moved aside"))
              << ". The secret store is chosen by where the receiver's secrets are." << std::endl;
    return true;
}

/// Without a record, the store that holds the receiver's identity, PIN or devices: the Secret
/// Service when it may, else files when they do; nothing when neither holds any.
std::optional<SecretStoreKind> storeHoldingSecrets() {
    std::string ignored;
    if (LibsecretItemAccess::isAvailable() &&
        mayHoldReceiverSecrets(*makeBackend(SecretStoreKind::secretService, ignored))) {
        return SecretStoreKind::secretService;
    }
    const auto files = makeFileBackend(ignored);
    if (files && mayHoldReceiverSecrets(*files)) {
        return SecretStoreKind::file;
    }
    return std::nullopt;
}

}  // namespace

std::optional<SecretStoreKind> chooseSecretStore(
    SecretStoreKind requested, std::optional<SecretStoreKind> recorded,
    const std::function<bool()>& secretServiceAvailable, std::string& errorText) {
    // Answered before the session bus is asked. With "auto" and a record of "file", files stay in
    // use even while a Secret Service is running, because the existing secrets are in the files.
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
    // The request can only be automatic by now. Falling through to files here would open a store
    // without the recorded secrets, so this ends in an error instead.
    if (recorded == SecretStoreKind::secretService) {
        errorText = recordedSecretServiceMissing;
        return std::nullopt;
    }
    // Automatic, no record and no Secret Service: nothing has been stored yet as far as the
    // preferences know, so files are free to be used.
    return SecretStoreKind::file;
}

std::unique_ptr<RecordingSecretItemAccess> makeSecretItemAccess(SecretStoreKind requested,
                                                                Preferences& preferences,
                                                                std::string& errorText) {
    return makeSecretItemAccess(requested, false, preferences, errorText);
}

std::unique_ptr<RecordingSecretItemAccess> makeSecretItemAccess(SecretStoreKind requested,
                                                                bool switchConfirmed,
                                                                Preferences& preferences,
                                                                std::string& errorText) {
    const bool damagedPreferences = keepDamagedPreferencesAside(preferences);
    auto recorded = recordedStore(preferences);
    if (!recorded && requested == SecretStoreKind::automatic) {
        recorded = storeHoldingSecrets();
    }
    const auto chosen =
        chooseSecretStore(requested, recorded, &LibsecretItemAccess::isAvailable, errorText);
    if (!chosen) {
        return nullptr;
    }
    auto backend = makeBackend(*chosen, errorText);
    if (!backend) {
        return nullptr;
    }
    const bool explicitSwitch = requested != SecretStoreKind::automatic && recorded &&
                                *recorded != *chosen && !switchConfirmed;
    if (explicitSwitch && !mayHoldReceiverSecrets(*backend)) {
        std::string ignored;
        const bool recordedReachable =
            *recorded == SecretStoreKind::file || LibsecretItemAccess::isAvailable();
        auto previous = recordedReachable ? makeBackend(*recorded, ignored) : nullptr;
        if (!previous || mayHoldReceiverSecrets(*previous)) {
            errorText = switchRefusal(*recorded, *chosen);
            return nullptr;
        }
    }
    auto items =
        std::make_unique<RecordingSecretItemAccess>(std::move(backend), *chosen, preferences);
    // An explicit choice holds from now on, whether it reads or writes; so does the store found
    // for preferences that were moved aside, which are written afresh.
    if (requested != SecretStoreKind::automatic || damagedPreferences) {
        items->record();
    }
    return items;
}

}  // namespace nimbletrace
