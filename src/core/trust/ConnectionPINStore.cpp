// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/trust/ConnectionPINStore.hpp"

#include <utility>

#include "core/ApplicationIdentifier.hpp"
#include "core/crypto/SecretErasure.hpp"
#include "core/trust/ConnectionPINPolicy.hpp"

namespace nimbletrace {
namespace {

constexpr std::string_view serviceSuffix = ".receiver.connection-pin";

}  // namespace

ConnectionPINStore::ConnectionPINStore(SecretItemAccess& items, std::string service,
                                       std::string account)
    : items_(&items), service_(std::move(service)), account_(std::move(account)) {}

std::string ConnectionPINStore::standardService() {
    return std::string(applicationIdentifier) + std::string(serviceSuffix);
}

ConnectionPINStore ConnectionPINStore::standard(SecretItemAccess& items) {
    return ConnectionPINStore(items, standardService(), std::string(standardAccount));
}

std::optional<std::string> ConnectionPINStore::load() const {
    return read().valueOr(std::nullopt);
}

StoreRead<std::optional<std::string>> ConnectionPINStore::read() const {
    SecretItemRead item = items_->readData(service_, account_);
    if (item.isUnreadable()) {
        return StoreRead<std::optional<std::string>>::unreadable();
    }
    // The rules accept ASCII digits only, so bytes that are not valid UTF-8 fail them too.
    std::string pin(item.data().begin(), item.data().end());
    eraseSecret(item.data());
    if (!item.isFound() || !ConnectionPINPolicy::isAcceptable(pin)) {
        eraseSecret(pin);
        return StoreRead<std::optional<std::string>>::found(std::nullopt);
    }
    return StoreRead<std::optional<std::string>>::found(std::move(pin));
}

bool ConnectionPINStore::save(std::string_view pin) const {
    if (!ConnectionPINPolicy::isAcceptable(pin)) {
        return false;
    }
    return items_->writeData(Bytes(pin.begin(), pin.end()), service_, account_);
}

}  // namespace nimbletrace
