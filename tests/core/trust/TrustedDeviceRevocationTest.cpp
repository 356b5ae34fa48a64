// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Forgetting devices and the revoked-token list: revokeDevice, revokeAllDevices and
// activeRevokedTokens.
#include <gtest/gtest.h>

#include "TrustedDeviceStoreFixture.hpp"

namespace nimbletrace::testing {
namespace {

using RevokedList = std::vector<std::pair<std::string, double>>;

// Checks that forgetting a device takes its token out of the accepted set and puts it on a stored
// list of revoked tokens, each kept for 30 days. Tests seed records, legacy token lists or revoked
// entries directly into the in-memory items, run one store operation, then compare the store's
// answers with the raw stored list. Failures are set per operation, service and account, which
// shows which failed steps turn the result false. The store reads its time from the fixture's
// clock, which stands still unless a test moves it, so expiries are compared exactly.
class TrustedDeviceRevocationTest : public TrustedDeviceStoreFixture {
  protected:
    double now() const { return clock.secondsSinceReferenceDate; }
    // Worked out at the moment of the call, so it follows a clock that a test has moved. At the
    // starting clock it is 700,000,000 + 2,592,000 = 702,592,000.
    double expiryNow() const { return now() + 30 * day; }
};

TEST_F(TrustedDeviceRevocationTest, RevokeDeviceRemovesTheRecordAndListsItsToken) {
    putRecords({record(1, "a", 1.0), record(2, "b", 2.0)});

    ASSERT_TRUE(store.revokeDevice(deviceID(1)));

    EXPECT_EQ(store.acceptedTokens(), std::set<std::string>{"b"});
    EXPECT_EQ(storedRevoked(), (RevokedList{{"a", expiryNow()}}));
    EXPECT_EQ(store.activeRevokedTokens(clock), std::set<std::string>{"a"});
}

TEST_F(TrustedDeviceRevocationTest, RevokeUnknownDeviceIsFalseAndWritesNothing) {
    putRecords({record(1, "a", 1.0)});
    EXPECT_FALSE(store.revokeDevice(deviceID(2)));
    // Zero also relies on putRecords not being counted as a change, so the count covers what the
    // store itself wrote.
    EXPECT_EQ(items.changeCount(), 0u);
}

TEST_F(TrustedDeviceRevocationTest, LostRevokedListDoesNotKeepTheDeviceTrusted) {
    putRecords({record(1, "a", 1.0)});
    items.failFor(Operation::write, names.service, names.revokedTokensAccount);

    // Success here means that the token is no longer accepted. Losing the revoked entry alone does
    // not turn it false, whereas revokeAllDevices does report that loss.
    EXPECT_TRUE(store.revokeDevice(deviceID(1)));
    EXPECT_TRUE(store.acceptedTokens().empty());
}

TEST_F(TrustedDeviceRevocationTest, FailedRecordsWriteKeepsTheDevice) {
    putRecords({record(1, "a", 1.0)});
    items.failFor(Operation::write, names.service, names.recordsAccount);

    EXPECT_FALSE(store.revokeDevice(deviceID(1)));
    EXPECT_EQ(store.acceptedTokens(), std::set<std::string>{"a"});
}

TEST_F(TrustedDeviceRevocationTest, RevokeDeviceReducesOrDeletesLegacyTokenLists) {
    putRecords({record(1, "a", 1.0), record(2, "b", 2.0)});
    // One list keeps "b" once "a" is taken out, so it is rewritten; the other held only "a", so
    // its item is deleted instead of being stored as an empty array.
    putLegacyTokens(names.service, json{"a", "b"});
    putLegacyTokens(names.legacyService, json{"a"});

    ASSERT_TRUE(store.revokeDevice(deviceID(1)));

    EXPECT_EQ(items.text(names.service, names.legacyTokensAccount), R"(["b"])");
    EXPECT_FALSE(items.contains(names.legacyService, names.legacyTokensAccount));
    EXPECT_EQ(store.acceptedTokens(), std::set<std::string>{"b"});
}

TEST_F(TrustedDeviceRevocationTest, TokenLeftInALegacyListMeansTheRevocationFailed) {
    putRecords({record(1, "a", 1.0), record(2, "b", 2.0)});
    putLegacyTokens(names.service, json{"a", "b"});
    // With updates failing, "a" stays in the legacy list. That list still feeds acceptedTokens, so
    // the token goes on being accepted and the revocation must not report success.
    items.failAll(Operation::update);

    EXPECT_FALSE(store.revokeDevice(deviceID(1)));
    EXPECT_TRUE(store.acceptedTokens().contains("a"));
}

TEST_F(TrustedDeviceRevocationTest, RevokingATokenAgainKeepsOneEntryWithTheLaterExpiry) {
    putRecords({record(1, "a", 1.0)});
    ASSERT_TRUE(store.revokeDevice(deviceID(1)));
    // The first entry expires at start + 30 days. Revoking again a day later gives start + 31
    // days, and expiryNow() below is worked out from the moved clock.
    clock = clock + day;
    // A different device with the same token, so the second revocation meets an entry that is
    // already on the list.
    putRecords({record(2, "a", 1.0)});

    ASSERT_TRUE(store.revokeDevice(deviceID(2)));

    EXPECT_EQ(storedRevoked(), (RevokedList{{"a", expiryNow()}}));
}

TEST_F(TrustedDeviceRevocationTest, ThirtyThirdRevocationDropsTheEarliestExpiry) {
    RevokedList full;
    for (int i = 0; i < 32; ++i) {
        // Expiries run from now + 1000 for r0 to now + 32000 for r31, which fills the list to its
        // limit of 32. The new entry, at now + 2,592,000, is later than all of them.
        full.emplace_back("r" + std::to_string(i), now() + (i + 1) * 1000.0);
    }
    putRevoked(full);
    putRecords({record(1, "a", 1.0)});

    ASSERT_TRUE(store.revokeDevice(deviceID(1)));

    const RevokedList stored = storedRevoked();
    ASSERT_EQ(stored.size(), 32u);
    EXPECT_EQ(stored.front(), (std::pair<std::string, double>{"a", expiryNow()}));
    // The list is stored latest expiry first. With r0 dropped to make room, r1 at now + 2000 is
    // the earliest one left and so comes last.
    EXPECT_EQ(stored.back(), full[1]);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), full[0]), 0);
}

TEST_F(TrustedDeviceRevocationTest, RevokingDropsEntriesThatHaveExpired) {
    putRecords({record(1, "a", 1.0)});
    // An entry whose expiry equals the current time already counts as expired, so only "live"
    // survives beside the new token.
    putRevoked({{"live", now() + day}, {"expiresNow", now()}, {"expired", now() - day}});

    ASSERT_TRUE(store.revokeDevice(deviceID(1)));

    EXPECT_EQ(storedRevoked(), (RevokedList{{"a", expiryNow()}, {"live", now() + day}}));
}

TEST_F(TrustedDeviceRevocationTest, ActiveRevokedTokensPrunesExpiredEntriesOnce) {
    putRevoked({{"expiresNow", now()}, {"later", now() + 10}, {"gone", now() - 10}});

    EXPECT_EQ(store.activeRevokedTokens(clock), std::set<std::string>{"later"});
    EXPECT_EQ(storedRevoked(), (RevokedList{{"later", now() + 10}}));

    // The first call has already stored the pruned list, so an unchanged list must not cause
    // another write.
    const std::size_t changes = items.changeCount();
    EXPECT_EQ(store.activeRevokedTokens(clock), std::set<std::string>{"later"});
    EXPECT_EQ(items.changeCount(), changes);

    // At clock + 10 the last entry reaches its expiry exactly. Nothing is left, and the item is
    // removed rather than stored empty.
    EXPECT_TRUE(store.activeRevokedTokens(clock + 10).empty());
    EXPECT_FALSE(items.contains(names.service, names.revokedTokensAccount));
}

TEST_F(TrustedDeviceRevocationTest, ActiveRevokedTokensRewritesAListOutOfOrder) {
    // Neither entry has expired; the order alone, earliest first, is what makes the store write
    // the list again with the latest first.
    putRevoked({{"soon", now() + 10}, {"late", now() + 20}});

    EXPECT_EQ(store.activeRevokedTokens(clock), (std::set<std::string>{"soon", "late"}));
    EXPECT_EQ(storedRevoked(), (RevokedList{{"late", now() + 20}, {"soon", now() + 10}}));
}

TEST_F(TrustedDeviceRevocationTest, RevokeAllKeepsTheLatestThirtyTwoRevocations) {
    std::vector<TrustedDeviceRecord> many;
    for (std::uint8_t i = 0; i < 40; ++i) {
        // Starting at 100 keeps every number at three digits, so sorting the tokens as text gives
        // the same order as sorting them by number.
        many.push_back(record(i, "tok" + std::to_string(100 + i), i));
    }
    putRecords(many);
    // The same token as the first record's. It must be revoked once only, since a second
    // revocation would use another tick and shift the expected expiries.
    putLegacyTokens(names.legacyService, json{"tok100"});
    const WallInstant start = clock;
    int ticks = 0;
    // Each reading of this clock is one second later than the last, which gives every revocation
    // its own expiry. The lambda refers to locals of this test, so the store must not ask for the
    // time after the body ends.
    store = TrustedDeviceStore(items, names, [&] { return start + ++ticks; });

    ASSERT_TRUE(store.revokeAllDevices());

    EXPECT_TRUE(store.acceptedTokens().empty());
    EXPECT_FALSE(items.contains(names.service, names.recordsAccount));
    EXPECT_FALSE(items.contains(names.legacyService, names.legacyTokensAccount));
    // Revoked in token order one second apart: tok108 to tok139 are the latest 32.
    RevokedList expected;
    // Token 100 + i is revoked at tick i + 1. The list therefore runs from tok139 at start + 40 s
    // + 30 days down to tok108 at start + 9 s + 30 days, and tok100 to tok107 have been pushed
    // out.
    for (int i = 39; i >= 8; --i) {
        expected.emplace_back("tok" + std::to_string(100 + i),
                              start.secondsSinceReferenceDate + (i + 1) + 30 * day);
    }
    EXPECT_EQ(storedRevoked(), expected);
}

TEST_F(TrustedDeviceRevocationTest, RevokeAllAtOneInstantStillKeepsTheLastRevoked) {
    std::vector<TrustedDeviceRecord> many;
    for (std::uint8_t i = 0; i < 33; ++i) {
        many.push_back(record(i, "tok" + std::to_string(100 + i), i));
    }
    putRecords(many);

    ASSERT_TRUE(store.revokeAllDevices());

    const RevokedList stored = storedRevoked();
    ASSERT_EQ(stored.size(), 32u);
    // All 33 expiries are equal, so expiry alone cannot decide which entry goes. The latest
    // revoked must be placed first, leaving tok100, the first revoked, to be dropped.
    EXPECT_EQ(stored.front().first, "tok132");
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(),
                            [](const auto& entry) { return entry.first == "tok100"; }),
              0);
}

// One step of revokeAllDevices that is made to fail. The service and account are member pointers
// because the table is built without a fixture; the test applies them to its own names object.
struct RevokeAllFailureCase {
    const char* name;
    InMemorySecretItemAccess::Operation operation;
    std::string TrustedDeviceStoreNames::*service;
    std::string TrustedDeviceStoreNames::*account;
};

class TrustedDeviceRevokeAllFailureTest
    : public TrustedDeviceRevocationTest,
      public ::testing::WithParamInterface<RevokeAllFailureCase> {};

TEST_P(TrustedDeviceRevokeAllFailureTest, ReportsFalse) {
    putRecords({record(1, "a", 1.0), record(2, "b", 2.0)});
    // Only the list under names.service is seeded. The olderLegacyDelete row therefore expects the
    // delete under legacyService to be attempted, and its failure reported, even with no list
    // there.
    putLegacyTokens(names.service, json{"a"});
    items.failFor(GetParam().operation, names.*GetParam().service, names.*GetParam().account);

    EXPECT_FALSE(store.revokeAllDevices());
}

using Names = TrustedDeviceStoreNames;
using Operation = InMemorySecretItemAccess::Operation;

// The row name becomes the end of the test name, so it must be unique and hold only characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Steps, TrustedDeviceRevokeAllFailureTest,
    ::testing::Values(RevokeAllFailureCase{"revokedListWrite", Operation::write, &Names::service,
                                           &Names::revokedTokensAccount},
                      RevokeAllFailureCase{"recordsDelete", Operation::remove, &Names::service,
                                           &Names::recordsAccount},
                      RevokeAllFailureCase{"legacyDelete", Operation::remove, &Names::service,
                                           &Names::legacyTokensAccount},
                      RevokeAllFailureCase{"olderLegacyDelete", Operation::remove,
                                           &Names::legacyService, &Names::legacyTokensAccount}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(TrustedDeviceRevocationTest, RevokeAllStillForgetsDevicesWhenTheRevokedListIsLost) {
    putRecords({record(1, "a", 1.0)});
    items.failFor(Operation::write, names.service, names.revokedTokensAccount);

    // False because the revocation was not recorded, yet the devices must be forgotten all the
    // same.
    EXPECT_FALSE(store.revokeAllDevices());
    EXPECT_TRUE(store.acceptedTokens().empty());
}

// An empty token cannot be revoked; the tokens after it still must be.
TEST_F(TrustedDeviceRevocationTest, RevokeAllGoesOnAfterOneRevocationFails) {
    putRecords({record(1, "", 1.0), record(2, "a", 2.0)});

    EXPECT_FALSE(store.revokeAllDevices());
    EXPECT_EQ(storedRevoked(), (RevokedList{{"a", expiryNow()}}));
    // The failed revocation turns the result false but does not hold back the removal of the
    // records.
    EXPECT_TRUE(store.acceptedTokens().empty());
}

}  // namespace
}  // namespace nimbletrace::testing
