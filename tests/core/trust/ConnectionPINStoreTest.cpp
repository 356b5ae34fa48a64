// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/trust/ConnectionPINStore.hpp"

#include <gtest/gtest.h>

#include "support/InMemorySecretItemAccess.hpp"

namespace nimbletrace {
namespace {

using testing::InMemorySecretItemAccess;
using Operation = InMemorySecretItemAccess::Operation;

// Spelled out here and not taken from the store, so a changed name fails a test. Under another
// name the store would no longer find a PIN saved earlier.
const std::string pinService = "io.nimbletrace.receiver.receiver.connection-pin";
const std::string pinAccount = "native-pairing-pin";

class ConnectionPINStoreTest : public ::testing::Test {
  protected:
    // Must be declared before the store, whose initializer uses it.
    InMemorySecretItemAccess items;
    ConnectionPINStore store = ConnectionPINStore::standard(items);
};

TEST_F(ConnectionPINStoreTest, StandardStoreUsesTheReceiversItemNames) {
    EXPECT_EQ(store.service(), pinService);
    EXPECT_EQ(store.account(), pinAccount);
}

TEST_F(ConnectionPINStoreTest, SavesTheDigitsAsBareTextAndLoadsThem) {
    ASSERT_TRUE(store.save("39172648"));
    EXPECT_EQ(items.text(pinService, pinAccount), "39172648");
    EXPECT_EQ(store.load(), "39172648");

    // The second save replaces the first PIN under the same item, and the new length carries over
    // in full.
    ASSERT_TRUE(store.save("391726480537"));
    EXPECT_EQ(store.load(), "391726480537");
}

TEST_F(ConnectionPINStoreTest, RefusedPINTouchesNothingAndKeepsThePreviousOne) {
    ASSERT_TRUE(store.save("39172648"));
    // Reads are counted along with changes, so the refusal has to come before any access to the
    // item.
    const std::size_t callsBefore = items.changeCount() + items.callCount(Operation::read);

    EXPECT_FALSE(store.save("12345678"));

    EXPECT_EQ(items.changeCount() + items.callCount(Operation::read), callsBefore);
    EXPECT_EQ(store.load(), "39172648");
}

TEST_F(ConnectionPINStoreTest, FailedWriteIsReported) {
    items.failAll(Operation::write);
    EXPECT_FALSE(store.save("39172648"));
}

// Item content that must not yield a PIN; no content means that the item does not exist.
struct StoredContentCase {
    const char* name;
    std::optional<Bytes> stored;
    bool readFails;
};

class ConnectionPINStoreLoadTest : public ConnectionPINStoreTest,
                                   public ::testing::WithParamInterface<StoredContentCase> {};

// load() gives nothing in all these cases, while read() still tells a failed access from an item
// that is missing or unusable. The zero change count shows that loading leaves bad content in
// place and does not delete it.
TEST_P(ConnectionPINStoreLoadTest, LoadsNothing) {
    if (GetParam().stored) {
        items.put(pinService, pinAccount, *GetParam().stored);
    }
    // Set after the item is put in place; the second argument turns the failure on or off for the
    // row.
    items.failAll(Operation::read, GetParam().readFails);

    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_EQ(store.read().isReadable(), !GetParam().readFails);
    EXPECT_EQ(items.changeCount(), 0u);
}

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The unreadable row holds an acceptable PIN, so only the failed read explains the empty result.
// The others show that loading applies the PIN rules again: 12345678 is refused though it is
// stored, and a trailing newline is not trimmed.
INSTANTIATE_TEST_SUITE_P(
    UnusableItems, ConnectionPINStoreLoadTest,
    ::testing::Values(StoredContentCase{"missing", std::nullopt, false},
                      StoredContentCase{"unreadable", bytesOf("39172648"), true},
                      StoredContentCase{"invalidUTF8",
                                        Bytes{0x33, 0x39, 0x31, 0x37, 0xFF, 0xFE, 0x36, 0x34},
                                        false},
                      StoredContentCase{"breaksTheRules", bytesOf("12345678"), false},
                      StoredContentCase{"trailingNewline", bytesOf("39172648\n"), false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace nimbletrace
