// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// A records item that exists but does not decode whole: the records that decode are kept, the
// item's bytes are kept aside before anything is written over it, and the damage is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrustedDeviceStoreFixture.hpp"

namespace nimbletrace::testing {
namespace {

// This record decodes in every item that holds it, so token "a" shows what was salvaged. Its id
// ends in D3 and the full ids of the damaged neighbours end in D4, so no neighbour is dropped as a
// duplicate.
const std::string goodRecord =
    R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3","name":"A","createdAt":1,"token":"a"})";

class TrustedDeviceDamagedItemsTest : public TrustedDeviceStoreFixture {
  protected:
    std::vector<DamagedItemReport> reports;

    void SetUp() override {
        // Set before a test touches the store, so that the report of the very first read is
        // caught.
        store.setDamageHandler(
            [this](const DamagedItemReport& report) { reports.push_back(report); });
    }

    // The suffix is spelled out here instead of being asked of the store, so a change in how
    // copies are named fails these tests.
    std::string copyAccount(const char* suffix = ".broken") const {
        return names.recordsAccount + suffix;
    }

    // Each call reads the store again, so it can itself set off the decoding, the copy and the
    // report. The listing order is kept.
    std::vector<std::string> tokens() const {
        std::vector<std::string> list;
        for (const auto& record : store.records()) {
            list.push_back(record.token);
        }
        return list;
    }
};

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. The content is a std::string because one case has NUL bytes in it.
struct DamagedCase {
    const char* name;
    std::string content;
    std::vector<std::string> keptTokens;
};

class TrustedDeviceDamagedFormsTest : public TrustedDeviceDamagedItemsTest,
                                      public ::testing::WithParamInterface<DamagedCase> {};

// Nothing is lost: the good records are listed and survive the next pairing, and the copy
// holds the original bytes after it.
TEST_P(TrustedDeviceDamagedFormsTest, KeepsTheGoodRecordsAndACopyOfTheItem) {
    const std::string& content = GetParam().content;
    items.putText(names.service, names.recordsAccount, content);

    // This is the first read of the item and the step that fires the handler, so it has to come
    // before the checks on the reports.
    EXPECT_EQ(tokens(), GetParam().keptTokens);
    // An assertion, because front() on an empty vector is undefined. Further reports are allowed,
    // since the item is read more than once.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().item, DamagedItemReport::Item::trustedDevices);
    EXPECT_FALSE(reports.front().problem.empty());
    EXPECT_EQ(reports.front().copyAccount, copyAccount());

    // Pairing rewrites the whole records item, the moment when undecoded bytes would be lost. The
    // new record is created at the fixture's clock, far later than 1, so it lists first: kept
    // {"a"} becomes {"new", "a"}.
    ASSERT_TRUE(store.registerDevice("new", std::nullopt, std::nullopt, clock));
    std::vector<std::string> expected{"new"};
    expected.insert(expected.end(), GetParam().keptTokens.begin(), GetParam().keptTokens.end());
    EXPECT_EQ(tokens(), expected);
    EXPECT_EQ(items.text(names.service, copyAccount()), content);
}

// The first three forms hold no array to salvage from, so nothing is kept; the others open with
// the good record and keep "a". An empty item counts as damage, while an absent one is not
// reported. The NUL case passes the length 5 because a plain literal would end at its first NUL
// and lose the rest of the bytes.
INSTANTIATE_TEST_SUITE_P(
    Forms, TrustedDeviceDamagedFormsTest,
    ::testing::Values(
        DamagedCase{"empty", "", {}}, DamagedCase{"topLevelObject", "{}", {}},
        DamagedCase{"notJSON", "not json", {}},
        DamagedCase{"truncated", "[" + goodRecord + R"(,{"id":)", {"a"}},
        DamagedCase{"nulBytes", "[" + goodRecord + std::string(",\0\0\0]", 5), {"a"}},
        DamagedCase{"invalidUTF8", "[" + goodRecord + ",{\"n\xFF\":1}]", {"a"}},
        DamagedCase{
            "missingID", "[" + goodRecord + R"(,{"name":"B","createdAt":1,"token":"b"}])", {"a"}},
        DamagedCase{"idNotUUID",
                    "[" + goodRecord + R"(,{"id":"d-2","name":"B","createdAt":1,"token":"b"}])",
                    {"a"}},
        DamagedCase{"nullName",
                    "[" + goodRecord +
                        R"(,{"id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D4","name":null,)"
                        R"("createdAt":1,"token":"b"}])",
                    {"a"}},
        DamagedCase{"createdAtText",
                    "[" + goodRecord +
                        R"(,{"id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D4",)"
                        R"("name":"B","createdAt":"1","token":"b"}])",
                    {"a"}},
        DamagedCase{"tokenNumber",
                    "[" + goodRecord +
                        R"(,{"id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D4",)"
                        R"("name":"B","createdAt":1,"token":7}])",
                    {"a"}},
        DamagedCase{"lastSeenAtText",
                    "[" + goodRecord +
                        R"(,{"id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D4",)"
                        R"("name":"B","createdAt":1,"token":"b","lastSeenAt":"x"}])",
                    {"a"}},
        DamagedCase{"controllerIDNumber",
                    "[" + goodRecord +
                        R"(,{"id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D4","name":"B",)"
                        R"("createdAt":1,"token":"b","controllerID":3}])",
                    {"a"}},
        DamagedCase{"entryNotObject", "[" + goodRecord + R"(,"b"])", {"a"}},
        // A token no receiver issued can never match what a controller holds.
        DamagedCase{"tokenNotBase64",
                    "[" + goodRecord +
                        R"(,{"id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D4",)"
                        R"("name":"B","createdAt":1,"token":"b#c!"}])",
                    {"a"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(TrustedDeviceDamagedItemsTest, TheProblemNamesTheBadRecordAndItsKey) {
    items.putText(names.service, names.recordsAccount,
                  "[" + goodRecord +
                      R"(,{"id":"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D4",)"
                      R"("name":"B","createdAt":1,"token":7}])");
    // Called only for its side effect: one read of a damaged item gives exactly one report.
    store.records();
    ASSERT_EQ(reports.size(), 1u);
    // Positions count from one and the total includes the good records, so the bad second entry is
    // "record 2 of 2".
    EXPECT_EQ(reports[0].problem,
              "record 2 of 2 does not decode (\"token\" is missing or of the wrong type)");
}

// A token that is not Base64 is never written, nor migrated from a legacy list: it would leave
// a records item that does not decode. The legacy list keeps it, still accepted.
TEST_F(TrustedDeviceDamagedItemsTest, ATokenThatIsNotBase64IsNeverWrittenIntoTheRecords) {
    EXPECT_FALSE(store.registerDevice("b#c!", std::nullopt, std::nullopt, clock));
    // One token that can be migrated beside one that cannot, so the list can only be migrated in
    // part.
    putLegacyTokens(names.service, json{"legacy", "b#c!"});

    EXPECT_EQ(tokens(), std::vector<std::string>{"legacy"});
    // The accepted tokens also draw on the legacy list, so "b#c!" still works although no record
    // lists it.
    EXPECT_EQ(store.acceptedTokens(), (std::set<std::string>{"b#c!", "legacy"}));
    // The legacy item must outlive this partial migration, as it is the only place that holds
    // "b#c!".
    EXPECT_TRUE(items.contains(names.service, names.legacyTokensAccount));
    EXPECT_TRUE(reports.empty());
}

// A write that would replace an item nobody could keep a copy of fails, and the item stays.
TEST_F(TrustedDeviceDamagedItemsTest, NoCopyMeansNoWriteOverTheItem) {
    const std::string content = "[" + goodRecord + ",7]";
    items.putText(names.service, names.recordsAccount, content);
    // Only the copy's account fails. A write to the records account would succeed, so the refusals
    // below come from the store's own rule and not from the keyring.
    items.failFor(Operation::write, names.service, copyAccount());

    EXPECT_EQ(tokens(), std::vector<std::string>{"a"});
    // Every kind of change is tried, since each one would rewrite the records item. Even revoking
    // all devices is refused.
    EXPECT_FALSE(store.registerDevice("new", std::nullopt, std::nullopt, clock));
    EXPECT_FALSE(store.markSeen("a", std::nullopt, std::nullopt, clock));
    EXPECT_FALSE(store.revokeDevice(*Uuid::parse("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3")));
    EXPECT_FALSE(store.revokeAllDevices());

    EXPECT_EQ(items.text(names.service, names.recordsAccount), content);
    EXPECT_FALSE(store.lastWriteProblem().empty());
    ASSERT_FALSE(reports.empty());
    // An absent account tells the handler that the damaged bytes were not kept anywhere else.
    EXPECT_EQ(reports.back().copyAccount, std::nullopt);
}

// Legacy tokens would be written into the records item: they wait with it.
TEST_F(TrustedDeviceDamagedItemsTest, LegacyTokensAreNotMigratedOverAnItemWithoutACopy) {
    // The item decodes to no records, so "legacy" is not held yet and the read below would
    // otherwise migrate it.
    items.putText(names.service, names.recordsAccount, "[7]");
    items.failFor(Operation::write, names.service, copyAccount());
    putLegacyTokens(names.service, json{"legacy"});

    store.records();

    EXPECT_EQ(items.text(names.service, names.recordsAccount), "[7]");
    EXPECT_TRUE(items.contains(names.service, names.legacyTokensAccount));
}

TEST_F(TrustedDeviceDamagedItemsTest, AnEarlierCopyIsNeverOverwritten) {
    // Takes the first copy name with different bytes, so the store has to move on to the next one.
    items.putText(names.service, copyAccount(), "older damage");
    items.putText(names.service, names.recordsAccount, "[7]");

    store.records();
    // The second read meets the same damage and must recognise the copy already made. Otherwise
    // every read would add another, starting with ".broken-3".
    store.records();

    EXPECT_EQ(items.text(names.service, copyAccount()), "older damage");
    EXPECT_EQ(items.text(names.service, copyAccount(".broken-2")), "[7]");
    EXPECT_FALSE(items.contains(names.service, copyAccount(".broken-3")));
}

// An item larger than the receiver ever writes is not decoded, copied or replaced.
TEST_F(TrustedDeviceDamagedItemsTest, OversizedItemIsRefusedWhole) {
    // The spaces alone reach the limit, and the brackets, comma and record push the item past it.
    // The good record at the front would be kept if the item were decoded, so an empty listing
    // shows that the size is checked first.
    const std::string content = "[" + goodRecord + "," +
                                std::string(TrustedDeviceStore::maximumRecordsItemBytes, ' ') + "]";
    items.putText(names.service, names.recordsAccount, content);

    EXPECT_TRUE(tokens().empty());
    EXPECT_FALSE(store.registerDevice("new", std::nullopt, std::nullopt, clock));

    EXPECT_EQ(items.text(names.service, names.recordsAccount), content);
    EXPECT_FALSE(items.contains(names.service, copyAccount()));
    ASSERT_FALSE(reports.empty());
    // Only the fixed phrase is matched, so the rest of the message may vary.
    EXPECT_NE(reports[0].problem.find("more than the receiver ever writes"), std::string::npos);
}

TEST_F(TrustedDeviceDamagedItemsTest, AWholeItemIsNeitherReportedNorCopied) {
    items.putText(names.service, names.recordsAccount, "[" + goodRecord + "]");

    store.records();
    // Overwriting an item that decodes whole loses nothing, so it must not leave a copy behind
    // either.
    ASSERT_TRUE(store.registerDevice("new", std::nullopt, std::nullopt, clock));

    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(items.contains(names.service, copyAccount()));
}

TEST_F(TrustedDeviceDamagedItemsTest, AFailedWriteSaysWhy) {
    // The write of the records themselves fails here, not that of a copy, so the problem names the
    // secret store's refusal.
    items.failFor(Operation::write, names.service, names.recordsAccount);

    EXPECT_FALSE(store.registerDevice("new", std::nullopt, std::nullopt, clock));
    EXPECT_EQ(store.lastWriteProblem(), "the secret store refused the write");
}

}  // namespace
}  // namespace nimbletrace::testing
