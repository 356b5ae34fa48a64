// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "support/InMemorySecretItemAccess.hpp"

#include <utility>

namespace nimbletrace::testing {
namespace {

// Keeps secret items in a map and fails calls on demand. Each interface call is counted first,
// then checked against two failure sets, one for whole operations and one for single items, before
// it changes or returns an item. One-shot triggers armed by the test fill the first set when a
// read or write reaches them. The array lists the operations so that dying and reviving can switch
// all of them.
constexpr InMemorySecretItemAccess::Operation allOperations[] = {
    InMemorySecretItemAccess::Operation::read, InMemorySecretItemAccess::Operation::write,
    InMemorySecretItemAccess::Operation::update, InMemorySecretItemAccess::Operation::remove};

}  // namespace

SecretItemRead InMemorySecretItemAccess::readData(const std::string& service,
                                                  const std::string& account) {
    const Key key{service, account};
    count(Operation::read, key);
    // The countdown comes before the failure check, so the read that finds it at zero fails
    // itself. After failReadsAfter(2, ...), two reads of the item lower the count to 1 and 0 and
    // still work; the third switches on failure for reads of every item. Reads of other items
    // leave the count alone.
    if (readsBeforeFailing_ && readsBeforeFailing_->first == key) {
        if (readsBeforeFailing_->second == 0) {
            // Disarm the countdown, or the first read of this item after revive() would switch the
            // failure on again.
            readsBeforeFailing_.reset();
            failAll(Operation::read);
        } else {
            --readsBeforeFailing_->second;
        }
    }
    if (fails(Operation::read, key)) {
        return SecretItemRead::unreadable();
    }
    std::optional<Bytes> data = contents(service, account);
    return data ? SecretItemRead::found(std::move(*data)) : SecretItemRead::absent();
}

void InMemorySecretItemAccess::failReadsAfter(std::size_t reads, const std::string& service,
                                              const std::string& account) {
    // There is a single countdown, so a second call replaces the first even if it names another
    // item.
    readsBeforeFailing_ = std::pair{Key{service, account}, reads};
}

bool InMemorySecretItemAccess::writeData(const Bytes& data, const std::string& service,
                                         const std::string& account) {
    const Key key{service, account};
    count(Operation::write, key);
    if (fails(Operation::write, key)) {
        return false;
    }
    // Only a write that gets this far uses up the one-shot flags below; one that failed above
    // leaves them armed for the next.
    items_[key] = data;
    if (failReadsAfterNextWrite_) {
        failReadsAfterNextWrite_ = false;
        failAll(Operation::read);
    }
    // The item is already stored when everything starts failing, so contents() still shows the new
    // data.
    if (std::exchange(dieAfterNextWrite_, false)) {
        for (const Operation operation : allOperations) {
            failAll(operation);
        }
    }
    // Answers false although the data was stored if the reply is to be lost. dieAfterNextWrite()
    // sets this flag too, so the write that dies also reports failure.
    return !std::exchange(loseNextWriteReply_, false);
}

// Lifts only the failures set for whole operations. Those set with failFor(), and any trigger
// still armed, stay in force.
void InMemorySecretItemAccess::revive() {
    for (const Operation operation : allOperations) {
        failAll(operation, false);
    }
}

void InMemorySecretItemAccess::updateData(const Bytes& data, const std::string& service,
                                          const std::string& account) {
    const Key key{service, account};
    count(Operation::update, key);
    const auto found = items_.find(key);
    // An update never creates an item. A missing item and a switched-on failure look the same to
    // the caller, and both have been counted by now.
    if (found == items_.end() || fails(Operation::update, key)) {
        return;
    }
    found->second = data;
}

bool InMemorySecretItemAccess::deleteItem(const std::string& service, const std::string& account) {
    const Key key{service, account};
    count(Operation::remove, key);
    if (fails(Operation::remove, key)) {
        return false;
    }
    // Erasing a missing key does nothing, so deleting an absent item also answers true.
    items_.erase(key);
    return true;
}

void InMemorySecretItemAccess::failAll(Operation operation, bool fail) {
    if (fail) {
        failingEverywhere_.insert(operation);
    } else {
        failingEverywhere_.erase(operation);
    }
}

void InMemorySecretItemAccess::failFor(Operation operation, const std::string& service,
                                       const std::string& account, bool fail) {
    const std::pair<Operation, Key> entry{operation, Key{service, account}};
    if (fail) {
        failingItems_.insert(entry);
    } else {
        failingItems_.erase(entry);
    }
}

std::size_t InMemorySecretItemAccess::callCount(Operation operation) const {
    std::size_t total = 0;
    // Counts are kept per operation and item, so the total is a sum: two reads of one item and
    // three of another give 5.
    for (const auto& [entry, calls] : calls_) {
        if (entry.first == operation) {
            total += calls;
        }
    }
    return total;
}

std::size_t InMemorySecretItemAccess::callCount(Operation operation, const std::string& service,
                                                const std::string& account) const {
    // Looking up with find() keeps this const and adds no zero entry for an item that was never
    // called on.
    const auto found = calls_.find({operation, Key{service, account}});
    return found == calls_.end() ? 0 : found->second;
}

std::size_t InMemorySecretItemAccess::changeCount() const {
    return callCount(Operation::write) + callCount(Operation::update) +
           callCount(Operation::remove);
}

void InMemorySecretItemAccess::put(const std::string& service, const std::string& account,
                                   Bytes data) {
    // Writes to the map directly, so it replaces existing data without firing the triggers that
    // follow a write.
    items_[Key{service, account}] = std::move(data);
}

void InMemorySecretItemAccess::putText(const std::string& service, const std::string& account,
                                       std::string_view text) {
    put(service, account, Bytes(text.begin(), text.end()));
}

std::optional<Bytes> InMemorySecretItemAccess::contents(const std::string& service,
                                                        const std::string& account) const {
    const auto found = items_.find(Key{service, account});
    if (found == items_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> InMemorySecretItemAccess::text(const std::string& service,
                                                          const std::string& account) const {
    const std::optional<Bytes> data = contents(service, account);
    if (!data) {
        return std::nullopt;
    }
    return std::string(data->begin(), data->end());
}

bool InMemorySecretItemAccess::contains(const std::string& service,
                                        const std::string& account) const {
    return items_.contains(Key{service, account});
}

bool InMemorySecretItemAccess::fails(Operation operation, const Key& key) const {
    // Either set is enough: failAll(operation, false) does not help an item that failFor() still
    // lists.
    return failingEverywhere_.contains(operation) || failingItems_.contains({operation, key});
}

void InMemorySecretItemAccess::count(Operation operation, const Key& key) {
    // A missing entry starts at zero, so the first call makes it 1.
    ++calls_[{operation, key}];
}

}  // namespace nimbletrace::testing
