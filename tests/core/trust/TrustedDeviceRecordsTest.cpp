// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Reading the records: the stored JSON forms, legacy token migration and the listing order.
#include <gtest/gtest.h>

#include "TrustedDeviceStoreFixture.hpp"

namespace nimbletrace::testing {
namespace {

class TrustedDeviceRecordsTest : public TrustedDeviceStoreFixture {};

TEST_F(TrustedDeviceRecordsTest, EmptyStoreReadsEmptyAndWritesNothing) {
    EXPECT_TRUE(store.records().empty());
    EXPECT_TRUE(store.acceptedTokens().empty());
    EXPECT_TRUE(store.activeRevokedTokens(clock).empty());
    // Reading must not create items: an empty list is answered without being stored.
    EXPECT_EQ(items.changeCount(), 0u);
}

// The names are pinned as literals because they locate pairings that are already stored. With any
// of them changed, the receiver would look elsewhere and find nothing.
TEST_F(TrustedDeviceRecordsTest, StandardNamesAreTheReceiversItems) {
    EXPECT_EQ(names.service, "io.nimbletrace.receiver.receiver.trusted-devices");
    EXPECT_EQ(names.legacyService, "io.nimbletrace.receiver.receiver.trusted-devices-legacy");
    EXPECT_EQ(names.recordsAccount, "records-v2");
    EXPECT_EQ(names.legacyTokensAccount, "tokens");
    EXPECT_EQ(names.revokedTokensAccount, "revoked-recovery-v1");
}

TEST_F(TrustedDeviceRecordsTest, ReadsEveryFieldInEitherCaseWithOptionalKeysAbsentOrNull) {
    // The first record has a lowercase id, an escaped slash that decodes to "t/1" and an unknown
    // key that is ignored. The second has null where a key could also be absent, and both must
    // read as no value.
    items.putText(names.service, names.recordsAccount,
                  R"([{"id":"0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3","name":"Lena's iPad",)"
                  R"("createdAt":-12.25,"lastSeenAt":5,"token":"t\/1",)"
                  R"("controllerID":"aa36b1a2-0a4f-4cf8-9c86-5a0b4a3cf6d1","extra":[1]},)"
                  R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D4","name":"B","createdAt":-13,)"
                  R"("lastSeenAt":null,"token":"t2","controllerID":null}])");

    const auto records = store.records();

    // Instants may be negative. -12.25 is later than -13, so the first record also lists first.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0],
              (TrustedDeviceRecord{*Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3"),
                                   "Lena's iPad", WallInstant{-12.25}, WallInstant{5.0}, "t/1",
                                   std::string("aa36b1a2-0a4f-4cf8-9c86-5a0b4a3cf6d1")}));
    EXPECT_EQ(records[1],
              (TrustedDeviceRecord{*Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d4"), "B",
                                   WallInstant{-13.0}, std::nullopt, "t2", std::nullopt}));
}

TEST_F(TrustedDeviceRecordsTest, WritesCompactJSONWithUppercaseIDsAndOnlyPresentOptionals) {
    ASSERT_TRUE(store.registerDevice("tok", std::string("Phone"),
                                     std::string("AA36B1A2-0A4F-4CF8-9C86-5A0B4A3CF6D1"),
                                     WallInstant{-0.5}));

    const std::string text = *items.text(names.service, names.recordsAccount);
    // This finds separators only because none of the registered values contains a space.
    EXPECT_EQ(text.find(' '), std::string::npos);
    const json stored = json::parse(text);
    ASSERT_EQ(stored.size(), 1u);
    // Device ids are written in uppercase but controller ids in lowercase, whatever case the
    // caller used. The fixture's first generated id is deviceID(1).
    EXPECT_EQ(stored[0].at("id"), deviceID(1).uppercaseText());
    EXPECT_EQ(stored[0].at("createdAt"), -0.5);
    EXPECT_EQ(stored[0].at("lastSeenAt"), -0.5);
    EXPECT_EQ(stored[0].at("controllerID"), "aa36b1a2-0a4f-4cf8-9c86-5a0b4a3cf6d1");

    // A migrated token has neither a last-seen time nor a controller, so migrating one into an
    // emptied list shows that absent values are left out instead of written as null.
    items.putText(names.service, names.recordsAccount, "[]");
    putLegacyTokens(names.service, json{"abc"});
    store.records();
    const json migrated = *storedJSON(names.recordsAccount);
    ASSERT_EQ(migrated.size(), 1u);
    EXPECT_FALSE(migrated[0].contains("lastSeenAt"));
    EXPECT_FALSE(migrated[0].contains("controllerID"));
}

// The id is the first 16 bytes of the token's SHA-256 digest, with no version or variant bits
// forced in. As it depends on the token alone, migrating the same token again gives the same id.
TEST_F(TrustedDeviceRecordsTest, LegacyDeviceIDIsTheTokensDigestPrefix) {
    EXPECT_EQ(TrustedDeviceStore::legacyDeviceID("abc").uppercaseText(),
              "BA7816BF-8F01-CFEA-4141-40DE5DAE2223");
}

TEST_F(TrustedDeviceRecordsTest, MigratesLegacyTokensOnceAndDeletesTheLegacyItems) {
    putRecords({record(1, "held", 100.0)});
    // Five legacy entries over two lists make only two new records: "held" already has one, and
    // "shared" appears three times. With the stored record that makes three.
    putLegacyTokens(names.service, json{"abc", "shared", "held"});
    putLegacyTokens(names.legacyService, json{"shared", "shared"});

    const auto records = store.records();

    ASSERT_EQ(records.size(), 3u);
    // Migrated records are dated to the distant past, so a record with a real creation time lists
    // ahead of them.
    EXPECT_EQ(records[0].token, "held");
    const TrustedDeviceRecord expected{TrustedDeviceStore::legacyDeviceID("abc"),
                                       "Previously paired device",
                                       WallInstant::distantPast(),
                                       std::nullopt,
                                       "abc",
                                       std::nullopt};
    // The two migrated records tie on creation time and name, so either order is accepted.
    EXPECT_TRUE(records[1] == expected || records[2] == expected);
    EXPECT_TRUE(records[1].token == "shared" || records[2].token == "shared");
    EXPECT_FALSE(items.contains(names.service, names.legacyTokensAccount));
    EXPECT_FALSE(items.contains(names.legacyService, names.legacyTokensAccount));
    EXPECT_EQ(store.records(), records);
    EXPECT_EQ(store.acceptedTokens(), (std::set<std::string>{"abc", "held", "shared"}));
}

TEST_F(TrustedDeviceRecordsTest, FailedMigrationStillListsTheTokensAndRetriesLater) {
    putLegacyTokens(names.legacyService, json{"abc"});
    items.failAll(Operation::write);

    // The write fails, yet the token is listed. The legacy item must stay, as it is still the only
    // stored copy.
    ASSERT_EQ(store.records().size(), 1u);
    EXPECT_TRUE(items.contains(names.legacyService, names.legacyTokensAccount));
    EXPECT_EQ(store.acceptedTokens(), std::set<std::string>{"abc"});

    items.failAll(Operation::write, false);
    // No explicit retry is needed: the next read migrates again and deletes the legacy item once
    // the write succeeds.
    ASSERT_EQ(store.records().size(), 1u);
    EXPECT_FALSE(items.contains(names.legacyService, names.legacyTokensAccount));
    EXPECT_EQ(store.records()[0].token, "abc");
}

TEST_F(TrustedDeviceRecordsTest, LegacyTokensAlreadyHeldAreLeftAloneAndStillAccepted) {
    putRecords({record(1, "a", 1.0), record(2, "b", 2.0)});
    putLegacyTokens(names.service, json{"a", "b"});

    EXPECT_EQ(store.records().size(), 2u);
    EXPECT_EQ(store.acceptedTokens(), (std::set<std::string>{"a", "b"}));
    // With every token already held there is nothing to migrate, so the read neither rewrites the
    // records nor deletes the legacy item.
    EXPECT_EQ(items.changeCount(), 0u);
    EXPECT_TRUE(items.contains(names.service, names.legacyTokensAccount));
}

TEST_F(TrustedDeviceRecordsTest, UnreadableLegacyItemIsEmpty) {
    // One entry that is not a string spoils the whole legacy list, so "a" is not salvaged as a
    // good record would be.
    putLegacyTokens(names.service, json{"a", 1});
    // A single key and value in nested braces build a JSON object, not the expected array.
    putLegacyTokens(names.legacyService, json{{"token", "b"}});

    EXPECT_TRUE(store.records().empty());
    EXPECT_EQ(items.changeCount(), 0u);
}

TEST_F(TrustedDeviceRecordsTest, ListsLaterCreationFirstThenNamesByComposedScalars) {
    const std::string composedE = "\u00E9";
    const std::string decomposedE = "e\u0301";
    // Names are compared in composed form. By raw scalars the decomposed "é" starts with "e" and
    // would put t2 before the "z" of t5. Composed, t2 and t6 are equal and stay in stored order,
    // as do t1 and t7.
    putRecords({record(1, "t1", 5.0, "b"), record(2, "t2", 5.0, decomposedE),
                record(3, "t3", 9.0, "z"), record(4, "t4", 5.0, "B"), record(5, "t5", 5.0, "z"),
                record(6, "t6", 5.0, composedE), record(7, "t7", 5.0, "b")});

    std::vector<std::string> tokens;
    for (const auto& r : store.records()) {
        tokens.push_back(r.token);
    }

    // "B" before "b" by scalar value, not locale order; both forms of "é" after "z";
    // equal keys keep their stored order.
    EXPECT_EQ(tokens, (std::vector<std::string>{"t3", "t4", "t1", "t7", "t5", "t2", "t6"}));
}

}  // namespace
}  // namespace nimbletrace::testing
