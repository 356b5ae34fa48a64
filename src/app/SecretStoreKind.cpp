// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/SecretStoreKind.hpp"

namespace nimbletrace {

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

std::string secretStoreTitle(SecretStoreKind kind) {
    return kind == SecretStoreKind::secretService ? "the Secret Service" : "the file store";
}

}  // namespace nimbletrace
