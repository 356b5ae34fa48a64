// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "ports/SecretItemAccess.hpp"

namespace nimbletrace::testing {

/// Secret items in a map, with failures a test can switch on for one kind of operation,
/// everywhere or for one (service, account), and a count of the calls made.
class InMemorySecretItemAccess : public SecretItemAccess {
  public:
    enum class Operation { read, write, update, remove };

    SecretItemRead readData(const std::string& service, const std::string& account) override;
    bool writeData(const Bytes& data, const std::string& service,
                   const std::string& account) override;
    void updateData(const Bytes& data, const std::string& service,
                    const std::string& account) override;
    bool deleteItem(const std::string& service, const std::string& account) override;

    /// Makes every call of the operation fail: reads answer "unreadable", writes and deletes
    /// answer false, updates change nothing. The items themselves are untouched.
    void failAll(Operation operation, bool fail = true);
    /// The same for one item only.
    void failFor(Operation operation, const std::string& service, const std::string& account,
                 bool fail = true);

    /// Makes every read fail from the next successful write on, as a keyring that locks right
    /// after a store saved something.
    void failReadsAfterNextWrite() { failReadsAfterNextWrite_ = true; }
    /// Makes the next write store its content and still answer false, as a keyring that dies
    /// after taking a change and before confirming it.
    void loseNextWriteReply() { loseNextWriteReply_ = true; }
    /// The same, and then every call fails until revive(), as a keyring that dies mid-call.
    void dieAfterNextWrite() { dieAfterNextWrite_ = loseNextWriteReply_ = true; }
    void revive();
    /// Makes every read fail once the item has been read `reads` more times, as a keyring that
    /// locks between an operation's own reads and the next one.
    void failReadsAfter(std::size_t reads, const std::string& service, const std::string& account);

    /// Calls of the operation, in all or on one item, failed ones included.
    std::size_t callCount(Operation operation) const;
    std::size_t callCount(Operation operation, const std::string& service,
                          const std::string& account) const;
    /// Calls of writeData, updateData and deleteItem together.
    std::size_t changeCount() const;

    /// Direct access for arranging and inspecting, neither counted nor subject to failures.
    void put(const std::string& service, const std::string& account, Bytes data);
    void putText(const std::string& service, const std::string& account, std::string_view text);
    std::optional<Bytes> contents(const std::string& service, const std::string& account) const;
    std::optional<std::string> text(const std::string& service, const std::string& account) const;
    bool contains(const std::string& service, const std::string& account) const;
    std::size_t itemCount() const { return items_.size(); }

  private:
    using Key = std::pair<std::string, std::string>;

    bool fails(Operation operation, const Key& key) const;
    void count(Operation operation, const Key& key);

    std::map<Key, Bytes> items_;
    std::set<Operation> failingEverywhere_;
    bool failReadsAfterNextWrite_ = false;
    bool loseNextWriteReply_ = false;
    bool dieAfterNextWrite_ = false;
    std::optional<std::pair<Key, std::size_t>> readsBeforeFailing_;
    std::set<std::pair<Operation, Key>> failingItems_;
    std::map<std::pair<Operation, Key>, std::size_t> calls_;
};

}  // namespace nimbletrace::testing
