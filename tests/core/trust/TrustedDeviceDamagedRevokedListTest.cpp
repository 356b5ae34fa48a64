// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// A revoked list that exists but does not decode whole: the entries that decode are used, the
// item's bytes are kept aside before anything is written over it, and the damage is reported.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "TrustedDeviceStoreFixture.hpp"

namespace nimbletrace::testing {
namespace {

// Revoked a day after the fixture's clock.
const std::string goodEntry = R"({"token":"old","expiresAt":700086400})";

class TrustedDeviceDamagedRevokedListTest : public TrustedDeviceStoreFixture {
  protected:
    std::vector<DamagedItemReport> reports;

    void SetUp() override {
        store.setDamageHandler(
            [this](const DamagedItemReport& report) { reports.push_back(report); });
        putRecords({record(1, "a", 1.0)});
    }

    std::string copyAccount() const { return names.revokedTokensAccount + ".broken"; }
};

struct DamagedListCase {
    const char* name;
    std::string content;
    std::set<std::string> keptTokens;
};

class TrustedDeviceDamagedRevokedFormsTest : public TrustedDeviceDamagedRevokedListTest,
                                             public ::testing::WithParamInterface<DamagedListCase> {
};

// Nothing is lost: the good entries stay revoked after the next revocation, and the copy holds
// the original bytes.
TEST_P(TrustedDeviceDamagedRevokedFormsTest, KeepsTheGoodEntriesAndACopyOfTheItem) {
    const std::string& content = GetParam().content;
    items.putText(names.service, names.revokedTokensAccount, content);

    EXPECT_EQ(store.activeRevokedTokens(clock), GetParam().keptTokens);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().item, DamagedItemReport::Item::revokedTokens);
    EXPECT_FALSE(reports.front().problem.empty());
    EXPECT_EQ(reports.front().copyAccount, copyAccount());

    ASSERT_TRUE(store.revokeDevice(deviceID(1)));
    std::set<std::string> expected = GetParam().keptTokens;
    expected.insert("a");
    EXPECT_EQ(store.activeRevokedTokens(clock), expected);
    EXPECT_EQ(items.text(names.service, copyAccount()), content);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TrustedDeviceDamagedRevokedFormsTest,
    ::testing::Values(DamagedListCase{"empty", "", {}}, DamagedListCase{"topLevelObject", "{}", {}},
                      DamagedListCase{"truncated", "[" + goodEntry + R"(,{"tok)", {"old"}},
                      DamagedListCase{"expiryText",
                                      "[" + goodEntry + R"(,{"token":"b","expiresAt":"1"}])",
                                      {"old"}},
                      DamagedListCase{"entryNotObject", "[" + goodEntry + ",7]", {"old"}}),
    [](const auto& row) { return std::string(row.param.name); });

// Without a copy the damaged item stays as it is: no revocation or pruning writes over it, and
// forgetting a device still takes its trust away.
TEST_F(TrustedDeviceDamagedRevokedListTest, NoCopyMeansNoWriteOverTheItem) {
    const std::string content = "[" + goodEntry + ",7]";
    items.putText(names.service, names.revokedTokensAccount, content);
    items.failFor(Operation::write, names.service, copyAccount());

    EXPECT_EQ(store.activeRevokedTokens(WallInstant{clock.secondsSinceReferenceDate + 2 * day}),
              std::set<std::string>{});
    EXPECT_TRUE(store.revokeDevice(deviceID(1)));
    EXPECT_TRUE(store.acceptedTokens().empty());

    EXPECT_EQ(items.text(names.service, names.revokedTokensAccount), content);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().item, DamagedItemReport::Item::revokedTokens);
    EXPECT_EQ(reports.back().copyAccount, std::nullopt);
}

TEST_F(TrustedDeviceDamagedRevokedListTest, TheProblemNamesTheBadEntryAndItsKey) {
    items.putText(names.service, names.revokedTokensAccount,
                  "[" + goodEntry + R"(,{"token":"b"}])");
    store.activeRevokedTokens(clock);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].problem,
              "entry 2 of 2 does not decode (\"expiresAt\" is missing or of the wrong type)");
}

}  // namespace
}  // namespace nimbletrace::testing
