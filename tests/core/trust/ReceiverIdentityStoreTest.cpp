// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The receiver identity: made only when no identity item exists; a damaged one is kept aside
// and reported before a new identity replaces it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/trust/ReceiverIdentityStore.hpp"
#include "support/InMemorySecretItemAccess.hpp"

namespace nimbletrace::testing {
namespace {

using Operation = InMemorySecretItemAccess::Operation;

// Lower case, the form the store returns whatever case the item was saved in.
constexpr const char* storedID = "0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3";

// Runs the store over in-memory items and collects its damage reports. Member order matters: the
// store is built from `items`, and `copyAccount` from `account`.
class ReceiverIdentityStoreTest : public ::testing::Test {
  protected:
    InMemorySecretItemAccess items;
    ReceiverIdentityStore store = ReceiverIdentityStore::standard(items);
    std::vector<DamagedItemReport> reports;
    const std::string service = ReceiverIdentityStore::standardService();
    const std::string account{ReceiverIdentityStore::standardAccount};
    const std::string copyAccount = account + ".broken";

    void SetUp() override {
        store.setDamageHandler(
            [this](const DamagedItemReport& report) { reports.push_back(report); });
    }

    // Supplies fixed bytes in place of random ones, so a made identity is the same on each run and
    // differs from storedID. If the result is not readable, the test is marked failed and goes on
    // with an empty string, since value() may only be used on a readable result.
    std::string loadOrMake() {
        const auto identity = store.loadOrMake([](std::span<std::uint8_t> bytes) {
            std::fill(bytes.begin(), bytes.end(), std::uint8_t{0x5a});
            return true;
        });
        EXPECT_TRUE(identity.isReadable());
        return identity.isReadable() ? identity.value() : std::string();
    }
};

TEST_F(ReceiverIdentityStoreTest, AnIntactIdentityIsKeptInEitherCase) {
    for (const std::string& text :
         {std::string(storedID), std::string("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3")}) {
        items.putText(service, account, text);
        EXPECT_EQ(loadOrMake(), storedID);
        // The upper-case item is returned in lower case but not rewritten, which the zero change
        // count below confirms.
        EXPECT_EQ(items.text(service, account), text);
    }
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(items.changeCount(), 0u);
}

TEST_F(ReceiverIdentityStoreTest, NoItemMakesAndSavesANewIdentity) {
    const std::string made = loadOrMake();

    EXPECT_NE(made, storedID);
    // The saved text equals the returned one, so the next start finds the same identity.
    EXPECT_EQ(items.text(service, account), made);
    EXPECT_TRUE(reports.empty());
}

struct DamagedIdentityCase {
    const char* name;
    std::string content;
};

class ReceiverIdentityDamagedTest : public ReceiverIdentityStoreTest,
                                    public ::testing::WithParamInterface<DamagedIdentityCase> {};

// The damaged content must survive unchanged under the copy account while the new identity takes
// over the original one. The single report names that account, so the owner can find the copy.
TEST_P(ReceiverIdentityDamagedTest, IsKeptAsideAndReportedBeforeANewOneReplacesIt) {
    items.putText(service, account, GetParam().content);

    const std::string made = loadOrMake();

    EXPECT_EQ(items.text(service, copyAccount), GetParam().content);
    EXPECT_EQ(items.text(service, account), made);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].item, DamagedItemReport::Item::receiverIdentity);
    EXPECT_EQ(reports[0].copyAccount, copyAccount);
}

// The empty item exists and so counts as damaged, unlike a missing one, which is replaced without
// a report. The NUL row passes its length explicitly, because a plain literal would end at the
// first NUL and repeat the empty case.
INSTANTIATE_TEST_SUITE_P(Forms, ReceiverIdentityDamagedTest,
                         ::testing::Values(DamagedIdentityCase{"empty", ""},
                                           DamagedIdentityCase{"notAUUID", "receiver-7"},
                                           DamagedIdentityCase{"truncated", "0a1b2c3d-4e5f-4a"},
                                           DamagedIdentityCase{"nulBytes",
                                                               std::string("\0\0\0\0", 4)}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReceiverIdentityStoreTest, ADamagedItemThatCannotBeCopiedStaysAsItIs) {
    items.putText(service, account, "receiver-7");
    // Only the copy fails; a write to the original account would succeed. The old content staying
    // there is therefore the store's own decision not to overwrite what it could not keep.
    items.failFor(Operation::write, service, copyAccount);

    const std::string made = loadOrMake();

    // The caller still gets an identity to work with, though it is not saved.
    EXPECT_FALSE(made.empty());
    EXPECT_EQ(items.text(service, account), "receiver-7");
    ASSERT_EQ(reports.size(), 1u);
    // No account is named because no copy was made.
    EXPECT_EQ(reports[0].copyAccount, std::nullopt);
}

// A failed read does not mean that the item is missing. Making an identity here could overwrite an
// intact one, so the store returns an unreadable result and writes nothing, even though the byte
// source reports success.
TEST_F(ReceiverIdentityStoreTest, AnUnreadableStoreMakesNothing) {
    items.failAll(Operation::read);

    const auto identity = store.loadOrMake([](std::span<std::uint8_t>) { return true; });

    EXPECT_FALSE(identity.isReadable());
    EXPECT_EQ(items.changeCount(), 0u);
}

}  // namespace
}  // namespace nimbletrace::testing
