// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/trust/RevokedTokenList.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/crypto/SecretErasure.hpp"
#include "core/trust/DamagedItemCopy.hpp"
#include "core/trust/TrustedDeviceCodec.hpp"

namespace nimbletrace {
namespace {

using Entries = std::vector<RevokedDeviceTokenRecord>;

// Keeps revoked tokens in one secret item, rewritten as a whole on each change. Reads go through
// readItem, which pairs the decoded list with a flag telling whether the item may be written over;
// both writers heed that flag before they call write. Lists are written with the latest expiry
// first, which lets the cap cut from the end. Buffers holding the encoded tokens are erased after
// use. There is no locking here, and a change is a separate read and write, so callers must not
// let two changes overlap.
void sortLatestExpiryFirst(Entries& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RevokedDeviceTokenRecord& a, const RevokedDeviceTokenRecord& b) {
                         return a.expiresAt > b.expiresAt;
                     });
}

}  // namespace

RevokedTokenList::RevokedTokenList(SecretItemAccess& items, std::string service,
                                   std::string account)
    : items_(&items), service_(std::move(service)), account_(std::move(account)) {}

StoreRead<Entries> RevokedTokenList::read() const {
    return readItem().list;
}

StoreRead<Entries> RevokedTokenList::readForChange() const {
    Item item = readItem();
    // An unreadable store carries a false flag too, so this one test covers both reasons not to
    // write.
    if (!item.mayBeReplaced) {
        return StoreRead<Entries>::unreadable();
    }
    return std::move(item.list);
}

std::set<std::string> RevokedTokenList::activeTokens(WallInstant now) const {
    const Item item = readItem();
    if (!item.list.isReadable()) {
        return {};
    }
    const Entries& stored = item.list.value();
    Entries active;
    // The comparison is strict: an entry that expires exactly at now is already out.
    std::copy_if(stored.begin(), stored.end(), std::back_inserter(active),
                 [now](const RevokedDeviceTokenRecord& entry) { return entry.expiresAt > now; });
    sortLatestExpiryFirst(active);
    // Writes only when pruning or sorting changed the list, so a plain query usually leaves the
    // item alone. The write's result is ignored, since the tokens returned are right either way
    // and a later call can prune again.
    if (active != stored && item.mayBeReplaced) {
        write(active);
    }
    std::set<std::string> tokens;
    for (const RevokedDeviceTokenRecord& entry : active) {
        tokens.insert(entry.token);
    }
    return tokens;
}

bool RevokedTokenList::revoke(const std::string& token, WallInstant now) const {
    if (token.empty()) {
        return false;
    }
    StoreRead<Entries> stored = readForChange();
    if (!stored.isReadable()) {
        return false;
    }
    // The new entry goes first so that, among equal expiries, the cap drops older revocations.
    Entries entries{{token, now + recoveryPeriod}};
    for (RevokedDeviceTokenRecord& entry : std::move(stored).value()) {
        // An older entry for the same token is dropped, so revoking again renews its expiry
        // instead of adding a duplicate. With now at 1,000 the new entry expires at 2,593,000.
        if (entry.token != token && entry.expiresAt > now) {
            entries.push_back(std::move(entry));
        }
    }
    sortLatestExpiryFirst(entries);
    // With 32 live entries stored, the new one makes 33 and the last in order, the earliest
    // expiry, is cut.
    if (entries.size() > maximumEntries) {
        entries.resize(maximumEntries);
    }
    return write(entries);
}

RevokedTokenList::Item RevokedTokenList::readItem() const {
    SecretItemRead read = items_->readData(service_, account_);
    if (read.isUnreadable()) {
        return {StoreRead<Entries>::unreadable(), false};
    }
    if (read.isAbsent()) {
        return {StoreRead<Entries>::found({}), true};
    }
    // Must come before the erasure, because salvaging may still copy these bytes aside.
    Item item = salvagedItem(read.data());
    eraseSecret(read.data());  // the stored text holds the tokens; the decoded list is kept
    return item;
}

RevokedTokenList::Item RevokedTokenList::salvagedItem(const Bytes& data) const {
    TrustedDeviceCodec::RevokedTokensSalvage salvage =
        TrustedDeviceCodec::salvageRevokedTokens(data);
    auto list = StoreRead<Entries>::found(std::move(salvage.entries));
    if (salvage.isWhole()) {
        return {std::move(list), true};
    }
    // Without a copy the salvaged entries can still be read, but the false flag keeps them from
    // replacing the original bytes, which may hold more.
    std::optional<std::string> copy = DamagedItemCopy::keep(*items_, service_, account_, data);
    const bool copied = copy.has_value();
    if (damageHandler_) {
        damageHandler_(DamagedItemReport{DamagedItemReport::Item::revokedTokens,
                                         std::move(salvage.problem), std::move(copy)});
    }
    return {std::move(list), copied};
}

bool RevokedTokenList::write(const Entries& entries) const {
    // An empty list is stored as no item, which readItem reads back as an empty list.
    if (entries.empty()) {
        return items_->deleteItem(service_, account_);
    }
    std::optional<Bytes> data = TrustedDeviceCodec::encodeRevokedTokens(entries);
    // Encoding fails on an expiry that is not finite or a token that is not valid UTF-8; the
    // stored item is then left untouched.
    const bool written = data && items_->writeData(*data, service_, account_);
    // Runs after a failed write as well, since the buffer holds the tokens either way.
    if (data) {
        eraseSecret(*data);
    }
    return written;
}

}  // namespace nimbletrace
