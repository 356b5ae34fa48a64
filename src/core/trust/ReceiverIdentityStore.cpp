// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/trust/ReceiverIdentityStore.hpp"

#include <utility>

#include "core/ApplicationIdentifier.hpp"
#include "core/common/Uuid.hpp"
#include "core/trust/DamagedItemCopy.hpp"

namespace nimbletrace {
namespace {

// Reads, checks and creates the one UUID that names this receiver. Text passes through Uuid::parse
// on its way in and out, so callers get the lowercase form whatever case was stored. At startup
// loadOrMake is the path that may write: it returns a valid identity, or has make produce one,
// after keepDamagedItem has tried to copy aside any bytes that are not a UUID.
constexpr std::string_view serviceSuffix = ".receiver.identity";

}  // namespace

std::string ReceiverIdentityStore::standardService() {
    return std::string(applicationIdentifier) + std::string(serviceSuffix);
}

ReceiverIdentityStore::ReceiverIdentityStore(SecretItemAccess& items, std::string service,
                                             std::string account)
    : items_(&items), service_(std::move(service)), account_(std::move(account)) {}

ReceiverIdentityStore ReceiverIdentityStore::standard(SecretItemAccess& items) {
    return ReceiverIdentityStore(items, standardService(), std::string(standardAccount));
}

StoreRead<std::optional<std::string>> ReceiverIdentityStore::load() const {
    const SecretItemRead item = items_->readData(service_, account_);
    if (item.isUnreadable()) {
        return StoreRead<std::optional<std::string>>::unreadable();
    }
    const auto uuid = Uuid::parse(std::string(item.data().begin(), item.data().end()));
    // Absent and damaged give the same answer here, without a copy or a report; loadOrMake keeps
    // the two cases apart.
    if (!item.isFound() || !uuid) {
        return StoreRead<std::optional<std::string>>::found(std::nullopt);
    }
    return StoreRead<std::optional<std::string>>::found(uuid->lowercaseText());
}

bool ReceiverIdentityStore::save(const std::string& text) const {
    const auto uuid = Uuid::parse(text);
    if (!uuid) {
        return false;
    }
    const std::string lowercase = uuid->lowercaseText();
    return items_->writeData(Bytes(lowercase.begin(), lowercase.end()), service_, account_);
}

StoreRead<std::string> ReceiverIdentityStore::loadOrMake(const RandomSource& randomSource) const {
    const SecretItemRead item = items_->readData(service_, account_);
    if (item.isUnreadable()) {
        return StoreRead<std::string>::unreadable();
    }
    if (item.isAbsent()) {
        // Nothing is stored, so there is nothing to copy before the first write.
        return StoreRead<std::string>::found(make(randomSource, true));
    }
    if (const auto uuid = Uuid::parse(std::string(item.data().begin(), item.data().end()))) {
        return StoreRead<std::string>::found(uuid->lowercaseText());
    }
    // The argument is evaluated before make runs, so the copy exists before the new identity is
    // written over the item. Its result becomes make's save flag.
    return StoreRead<std::string>::found(make(randomSource, keepDamagedItem(item.data())));
}

bool ReceiverIdentityStore::keepDamagedItem(const Bytes& data) const {
    std::optional<std::string> copy = DamagedItemCopy::keep(*items_, service_, account_, data);
    // Noted before the optional is moved into the report. The handler is called whether or not a
    // copy was kept, and before any new identity is written.
    const bool copied = copy.has_value();
    if (damageHandler_) {
        damageHandler_(DamagedItemReport{
            DamagedItemReport::Item::receiverIdentity,
            data.empty() ? "the item is empty" : "the item does not hold a UUID", std::move(copy)});
    }
    return copied;
}

std::string ReceiverIdentityStore::make(const RandomSource& randomSource, bool save) const {
    Uuid::Bytes bytes{};
    // Returns before the save even when saving is allowed, so the stored item stays as it was. The
    // UUID returned is the default one and is not random.
    if (!randomSource(bytes)) {
        // Without randomness there is no identity worth keeping; the next launch tries again.
        return Uuid().lowercaseText();
    }
    const std::string text = Uuid::version4(bytes).lowercaseText();
    if (save) {
        // The parameter hides the method of the same name, hence the explicit this.
        this->save(text);  // a failed save only means another identity next launch
    }
    return text;
}

}  // namespace nimbletrace
