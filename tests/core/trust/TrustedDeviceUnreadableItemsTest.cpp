// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// A secret store that cannot be read (locked, timed out, failing) is not an empty one: no
// operation may write anything it computed from such a read.
#include <gtest/gtest.h>

#include <functional>

#include "TrustedDeviceStoreFixture.hpp"

namespace nimbletrace::testing {
namespace {

// Makes reads of chosen items fail and checks that store operations then report failure and leave
// the stored data untouched. SetUp stores two records, a revoked list and an older legacy list. A
// table of cases pairs one unreadable item with one operation, and a shared test runs the
// operation, checks that nothing changed, lifts the failures and confirms that the earlier
// contents are still there. Separate tests cover the readers that answer without reporting the
// failure, the migration of legacy tokens and the revocation of a single device.
const std::string controllerA = "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d";

// What a case makes unreadable: a single item, or with everything, each read the store tries.
enum class Unreadable { records, revokedList, olderLegacyList, everything };

struct UnreadableCase {
    const char* name;
    Unreadable item;
    /// Runs one store operation; true when it reported success.
    std::function<bool(const TrustedDeviceStore&, WallInstant)> operation;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// case would be shown as raw bytes.
void PrintTo(const UnreadableCase& c, std::ostream* out) {
    *out << c.name;
}

// Makes deviceID public again because the lambdas in the case table are outside the class and
// could not call the protected one.
class TrustedDeviceUnreadableItemsTest : public TrustedDeviceStoreFixture,
                                         public ::testing::WithParamInterface<UnreadableCase> {
  public:
    using TrustedDeviceStoreFixture::deviceID;

  protected:
    void SetUp() override {
        TrustedDeviceRecord a = record(1, "a", 1.0, "Phone A");
        // Lets the registerKnownControllerAgain case present a controller that already has a
        // record, the path on which a record would be replaced rather than added.
        a.controllerID = controllerA;
        putRecords({a, record(2, "b", 2.0, "Phone B")});
        // The expired entry gives pruning something to remove. Without it, a store that wrote by
        // mistake could go unnoticed, because the list would need no change.
        putRevoked({{"old", clock.secondsSinceReferenceDate + day},
                    {"expired", clock.secondsSinceReferenceDate - day}});
        // A legacy list whose token already has a record: reading it migrates nothing.
        putLegacyTokens(names.legacyService, json{"a"});
    }

    void makeUnreadable(Unreadable item) {
        switch (item) {
            case Unreadable::records:
                items.failFor(Operation::read, names.service, names.recordsAccount);
                break;
            case Unreadable::revokedList:
                items.failFor(Operation::read, names.service, names.revokedTokensAccount);
                break;
            case Unreadable::olderLegacyList:
                items.failFor(Operation::read, names.legacyService, names.legacyTokensAccount);
                break;
            case Unreadable::everything:
                items.failAll(Operation::read);
                break;
        }
    }
};

TEST_P(TrustedDeviceUnreadableItemsTest, FailsAndChangesNothing) {
    makeUnreadable(GetParam().item);

    EXPECT_FALSE(GetParam().operation(store, clock));

    // Checked before the reads below, since activeRevokedTokens prunes the expired entry once the
    // list is readable and that counts as a change.
    EXPECT_EQ(items.changeCount(), 0u);
    // Lifts every failure makeUnreadable can set, whichever one this case used, so that the stored
    // contents can be read back.
    items.failAll(Operation::read, false);
    items.failFor(Operation::read, names.service, names.recordsAccount, false);
    items.failFor(Operation::read, names.service, names.revokedTokensAccount, false);
    items.failFor(Operation::read, names.legacyService, names.legacyTokensAccount, false);
    EXPECT_EQ(store.acceptedTokens(), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(store.activeRevokedTokens(clock), std::set<std::string>{"old"});
}

INSTANTIATE_TEST_SUITE_P(
    Operations, TrustedDeviceUnreadableItemsTest,
    ::testing::Values(
        UnreadableCase{
            "registerNewDevice", Unreadable::records,
            [](const auto& store, WallInstant now) {
                return store.registerDevice("new", "Phone C", std::nullopt, now).has_value();
            }},
        UnreadableCase{
            "registerKnownControllerAgain", Unreadable::everything,
            [](const auto& store, WallInstant now) {
                // Both the name and the controller match record 1, but with all reads failing the
                // store cannot know that and must refuse.
                return store.registerDevice("new", "Phone A", controllerA, now).has_value();
            }},
        UnreadableCase{"markSeen", Unreadable::records,
                       [](const auto& store, WallInstant now) {
                           return store.markSeen("a", "Renamed", std::nullopt, now);
                       }},
        UnreadableCase{"revokeDevice", Unreadable::records,
                       [](const auto& store, WallInstant) {
                           return store.revokeDevice(TrustedDeviceUnreadableItemsTest::deviceID(1));
                       }},
        UnreadableCase{"revokeAllWithUnreadableRecords", Unreadable::records,
                       [](const auto& store, WallInstant) { return store.revokeAllDevices(); }},
        UnreadableCase{"revokeAllWithUnreadableRevokedList", Unreadable::revokedList,
                       [](const auto& store, WallInstant) { return store.revokeAllDevices(); }},
        UnreadableCase{"revokeAllWithUnreadableLegacyList", Unreadable::olderLegacyList,
                       [](const auto& store, WallInstant) { return store.revokeAllDevices(); }},
        UnreadableCase{"pruneRevokedList", Unreadable::revokedList,
                       [](const auto& store, WallInstant now) {
                           // This call returns a set and no success flag, so a set with entries
                           // stands for success. "old" has not expired, so a readable list would
                           // make the operation true.
                           return !store.activeRevokedTokens(now).empty();
                       }}),
    [](const auto& row) { return std::string(row.param.name); });

// Uses the fixture without a parameter, so GetParam() must not be called here or in the other
// TEST_F tests below.
TEST_F(TrustedDeviceUnreadableItemsTest, UnreadableRecordsAreNoRecordsToReadersButNotToLoaders) {
    items.failFor(Operation::read, names.service, names.recordsAccount);

    EXPECT_TRUE(store.records().empty());
    EXPECT_FALSE(store.loadRecords().isReadable());
    EXPECT_FALSE(store.loadAcceptedTokens().isReadable());
    // acceptedTokens still answers from what it can read: "a" comes from the legacy list, while
    // "b" exists only in the unreadable records and is missing.
    EXPECT_EQ(store.acceptedTokens(), std::set<std::string>{"a"});
    EXPECT_EQ(items.changeCount(), 0u) << "legacy tokens were migrated over unseen records";
}

TEST_F(TrustedDeviceUnreadableItemsTest, LegacyTokensWaitUntilEveryListCanBeRead) {
    // A token without a record, so there is now something to migrate, while the other legacy list
    // cannot be read.
    putLegacyTokens(names.service, json{"otherLegacy"});
    items.failFor(Operation::read, names.legacyService, names.legacyTokensAccount);

    EXPECT_EQ(store.records().size(), 2u);
    EXPECT_FALSE(store.loadAcceptedTokens().isReadable());
    EXPECT_EQ(items.changeCount(), 0u);

    items.failFor(Operation::read, names.legacyService, names.legacyTokensAccount, false);
    // Reading the records is what runs the migration. "otherLegacy" gains a record and "a" already
    // has one, so 2 + 1 = 3, and the legacy list is then deleted.
    EXPECT_EQ(store.records().size(), 3u);
    EXPECT_FALSE(items.contains(names.legacyService, names.legacyTokensAccount));
}

// The token may still sit in the legacy list that could not be read: not known to be gone.
TEST_F(TrustedDeviceUnreadableItemsTest, RevokeDeviceIsUnconfirmedWhileALegacyListIsUnreadable) {
    items.failFor(Operation::read, names.legacyService, names.legacyTokensAccount);

    EXPECT_FALSE(store.revokeDevice(deviceID(1)));
}

// Forgetting must still take the device's trust away when only the revoked list is unreadable;
// the list itself is left as it was rather than rewritten from nothing.
TEST_F(TrustedDeviceUnreadableItemsTest, RevokeDeviceWithUnreadableRevokedListKeepsThatList) {
    items.failFor(Operation::read, names.service, names.revokedTokensAccount);

    // Device 2 is used because its token "b" is in no legacy list, so taking away its record is
    // enough to end its trust.
    EXPECT_TRUE(store.revokeDevice(deviceID(2)));

    // Both a write and a delete are ruled out, since either one could lose the entry "old".
    EXPECT_EQ(items.callCount(Operation::write, names.service, names.revokedTokensAccount), 0u);
    EXPECT_EQ(items.callCount(Operation::remove, names.service, names.revokedTokensAccount), 0u);
    EXPECT_EQ(store.acceptedTokens(), std::set<std::string>{"a"});
}

}  // namespace
}  // namespace nimbletrace::testing
