// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Pairing and resuming: registerDevice and markSeen.
#include <gtest/gtest.h>

#include "TrustedDeviceStoreFixture.hpp"

namespace nimbletrace::testing {
namespace {

// The same identifier as the next constant in the other case. Passing this one and expecting the
// lowercase one shows that identifiers are normalised before they are stored or compared.
const std::string controllerUpper = "AA36B1A2-0A4F-4CF8-9C86-5A0B4A3CF6D1";
const std::string controller = "aa36b1a2-0a4f-4cf8-9c86-5a0b4a3cf6d1";
const std::string otherController = "5d7f0c7e-3b1a-4f0e-8a55-0f3c2b1d9e01";

class TrustedDeviceRegistrationTest : public TrustedDeviceStoreFixture {
  protected:
    // The baseline for pairing again: a record bound to a controller, with times and a name that
    // differ from what the tests pass in, so any change shows.
    TrustedDeviceRecord boundRecord() const {
        TrustedDeviceRecord r = record(7, "old", 100.0, "Old name");
        r.lastSeenAt = WallInstant{150.0};
        r.controllerID = controller;
        return r;
    }
};

TEST_F(TrustedDeviceRegistrationTest, EmptyTokenRegistersNothing) {
    EXPECT_EQ(store.registerDevice("", std::string("Phone"), controller, clock), std::nullopt);
    // Reads are counted too: an empty token is turned away before the secret store is touched at
    // all.
    EXPECT_EQ(items.changeCount() + items.callCount(Operation::read), 0u);
}

TEST_F(TrustedDeviceRegistrationTest, NewDeviceGetsAFreshRecord) {
    const auto registered =
        store.registerDevice("tok", std::string("  Lena's iPhone\n"), controllerUpper, clock);

    // The name loses its surrounding spaces and newline, and a first pairing counts as being seen,
    // so both times equal the clock.
    const TrustedDeviceRecord expected{deviceID(1), "Lena's iPhone", clock,
                                       clock,       "tok",           controller};
    EXPECT_EQ(registered, expected);
    EXPECT_EQ(store.records(), std::vector<TrustedDeviceRecord>{expected});
}

TEST_F(TrustedDeviceRegistrationTest, AbsentNameAndUnparsableControllerAreIgnored) {
    const auto registered =
        store.registerDevice("tok", std::nullopt, std::string("not-a-uuid"), clock);

    ASSERT_TRUE(registered);
    // A missing name gets this default, and a controller identifier that does not parse is dropped
    // without failing the pairing.
    EXPECT_EQ(registered->name, "iPhone or iPad");
    EXPECT_EQ(registered->controllerID, std::nullopt);
}

TEST_F(TrustedDeviceRegistrationTest, SameControllerPairingAgainReplacesTokenAndRevokesOldOne) {
    putRecords({boundRecord(), record(8, "other", 50.0)});

    const auto registered =
        store.registerDevice("new", std::string("New name"), controllerUpper, clock);

    // The device keeps its id and creation time. Only the name, token and last-seen time change,
    // so it stays the same entry in the list.
    TrustedDeviceRecord expected = boundRecord();
    expected.name = "New name";
    expected.token = "new";
    expected.lastSeenAt = clock;
    EXPECT_EQ(registered, expected);
    EXPECT_EQ(store.records()[0], expected);
    EXPECT_EQ(store.acceptedTokens(), (std::set<std::string>{"new", "other"}));
    // The replaced token stays on the revoked list until 30 days after the pairing. "other"
    // belongs to another device and is not touched.
    EXPECT_EQ(storedRevoked(), (std::vector<std::pair<std::string, double>>{
                                   {"old", clock.secondsSinceReferenceDate + 30 * day}}));
}

TEST_F(TrustedDeviceRegistrationTest, SameControllerWithSameTokenRevokesNothing) {
    putRecords({boundRecord()});

    const auto registered = store.registerDevice("old", std::string("Renamed"), controller, clock);

    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->name, "Renamed");
    EXPECT_EQ(registered->lastSeenAt, clock);
    // Old and new token are the same here, so revoking the old one would revoke the token that was
    // just confirmed.
    EXPECT_FALSE(items.contains(names.service, names.revokedTokensAccount));
}

TEST_F(TrustedDeviceRegistrationTest, KnownTokenWithoutBoundControllerIsReturnedUnchanged) {
    putRecords({boundRecord()});

    // The token is known but its record is bound to a different controller. The caller gets the
    // record as stored, and neither the reported name nor the time is taken over.
    const auto registered =
        store.registerDevice("old", std::string("Other name"), otherController, clock);

    EXPECT_EQ(registered, boundRecord());
    EXPECT_EQ(items.changeCount(), 0u);
}

TEST_F(TrustedDeviceRegistrationTest, FailuresAnswerNothing) {
    items.failAll(Operation::write);
    EXPECT_EQ(store.registerDevice("tok", std::nullopt, std::nullopt, clock), std::nullopt);

    putRecords({boundRecord()});
    EXPECT_EQ(store.registerDevice("new", std::nullopt, controller, clock), std::nullopt);
    // A failed pairing must leave the old record, token included, as it was.
    EXPECT_EQ(store.records(), std::vector<TrustedDeviceRecord>{boundRecord()});

    items.failAll(Operation::write, false);
    // Without a device id no record can be made, even though writes work again.
    deviceIDsAvailable = false;
    EXPECT_EQ(store.registerDevice("tok", std::nullopt, std::nullopt, clock), std::nullopt);
    EXPECT_EQ(store.records().size(), 1u);
}

// A keyring that dies between taking the records and confirming them: the pairing fails, so
// the store is left as before, with no record for a token the controller never gets and the
// old token of a controller pairing again still its own.
TEST_F(TrustedDeviceRegistrationTest, AWriteThatLandsUnconfirmedIsTakenBack) {
    // The write takes effect but is reported as failed, so the store cannot conclude from the
    // failure that nothing changed.
    items.loseNextWriteReply();
    EXPECT_EQ(store.registerDevice("tok", std::nullopt, std::nullopt, clock), std::nullopt);
    // There was no records item before, so taking the write back means deleting the item, not
    // leaving an empty list.
    EXPECT_FALSE(items.contains(names.service, names.recordsAccount));

    putRecords({boundRecord()});
    items.loseNextWriteReply();
    EXPECT_EQ(store.registerDevice("new", std::nullopt, controller, clock), std::nullopt);
    EXPECT_EQ(store.records(), std::vector<TrustedDeviceRecord>{boundRecord()});
    EXPECT_TRUE(storedRevoked().empty()) << "the old token was revoked for a failed pairing";
}

// The keyring dies with the unconfirmed write: the records cannot be put back at once, so the
// first read once it is back does it.
TEST_F(TrustedDeviceRegistrationTest, AWriteThatLandsAsTheKeyringDiesIsTakenBackOnceItReturns) {
    const TrustedDeviceRecord unbound = record(8, "free", 50.0);
    struct Case {
        const char* name;
        std::vector<TrustedDeviceRecord> before;
        std::optional<std::string> controllerID;
    };
    // The three cases differ in what has to be put back: no item at all, an item with an unrelated
    // record, or the very record that the pairing replaced.
    const Case cases[] = {{"newDevice", {}, std::nullopt},
                          {"newDeviceBesideAnother", {unbound}, std::nullopt},
                          {"pairingAgain", {boundRecord()}, controller}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store lives through all rounds, so each one starts with a working keyring and no
        // records item left from the round before.
        items.revive();
        items.deleteItem(names.service, names.recordsAccount);
        if (!c.before.empty()) {
            putRecords(c.before);
        }
        items.dieAfterNextWrite();
        EXPECT_EQ(store.registerDevice("new", std::nullopt, c.controllerID, clock), std::nullopt);
        // An unreachable keyring must be told apart from an empty list, which records() alone
        // would not show.
        EXPECT_FALSE(store.loadRecords().isReadable());

        items.revive();
        // This read does the postponed roll-back before it answers, so "new" is never listed.
        EXPECT_EQ(store.records(), c.before);
        EXPECT_EQ(items.contains(names.service, names.recordsAccount), !c.before.empty());
        EXPECT_TRUE(storedRevoked().empty()) << "the old token was revoked for a failed pairing";
    }
}

// A change made after the failed write, by whoever, is never undone by its roll-back.
TEST_F(TrustedDeviceRegistrationTest, ARollBackNeverUndoesALaterChange) {
    items.dieAfterNextWrite();
    EXPECT_EQ(store.registerDevice("lost", std::nullopt, std::nullopt, clock), std::nullopt);
    items.revive();
    // Replaces the item while the roll-back is still pending. It no longer holds what the failed
    // write left, so putting back the earlier state would delete the "free" record.
    putRecords({record(8, "free", 50.0)});

    EXPECT_EQ(store.records(), std::vector<TrustedDeviceRecord>{record(8, "free", 50.0)});
    // The abandoned roll-back must not return later and undo this pairing either, hence two
    // records.
    ASSERT_TRUE(store.registerDevice("tok", std::nullopt, std::nullopt, clock));
    EXPECT_EQ(store.records().size(), 2u);
}

TEST_F(TrustedDeviceRegistrationTest, TokenThatCannotBeEncodedFailsTheWrite) {
    // The byte 0xFF never occurs in UTF-8. The caller must get an empty answer, not an exception,
    // and no item may be left behind.
    EXPECT_EQ(store.registerDevice("bad\xFF", std::nullopt, std::nullopt, clock), std::nullopt);
    EXPECT_FALSE(items.contains(names.service, names.recordsAccount));
}

TEST_F(TrustedDeviceRegistrationTest, MarkSeenRefreshesTimeAndReportedName) {
    putRecords({boundRecord()});
    const WallInstant later = clock + 60.0;

    // No reported name keeps the stored one, whereas the blank name further down counts as
    // reported and becomes the default.
    ASSERT_TRUE(store.markSeen("old", std::nullopt, std::nullopt, later));
    EXPECT_EQ(store.records()[0].lastSeenAt, later);
    EXPECT_EQ(store.records()[0].name, "Old name");

    ASSERT_TRUE(store.markSeen("old", std::string(" \t"), std::nullopt, later));
    EXPECT_EQ(store.records()[0].name, "iPhone or iPad");
}

TEST_F(TrustedDeviceRegistrationTest, MarkSeenTakesAControllerIDNoOtherRecordHolds) {
    TrustedDeviceRecord unbound = record(8, "free", 50.0);
    putRecords({boundRecord(), unbound});

    // Another record holds this controller, so the identifier is not taken, yet the device still
    // counts as seen. Two records with one controller would make the lookup by controller
    // ambiguous.
    ASSERT_TRUE(store.markSeen("free", std::nullopt, controllerUpper, clock));
    EXPECT_EQ(store.recordForToken("free")->controllerID, std::nullopt);

    ASSERT_TRUE(store.markSeen("free", std::nullopt, std::string("garbage"), clock));
    EXPECT_EQ(store.recordForToken("free")->controllerID, std::nullopt);

    ASSERT_TRUE(store.markSeen("free", std::nullopt, otherController, clock));
    EXPECT_EQ(store.recordForToken("free")->controllerID, otherController);

    // A record may report the identifier it already holds.
    ASSERT_TRUE(store.markSeen("old", std::nullopt, controllerUpper, clock));
    EXPECT_EQ(store.recordForToken("old")->controllerID, controller);
}

TEST_F(TrustedDeviceRegistrationTest, MarkSeenOfUnknownTokenOrFailedWriteIsFalse) {
    putRecords({boundRecord()});

    EXPECT_FALSE(store.markSeen("unknown", std::string("x"), std::nullopt, clock));
    // An unknown token must not create a record; only registering does that.
    EXPECT_EQ(items.changeCount(), 0u);

    items.failAll(Operation::write);
    EXPECT_FALSE(store.markSeen("old", std::nullopt, std::nullopt, clock));
}

TEST_F(TrustedDeviceRegistrationTest, LooksUpByTokenDeviceAndController) {
    putRecords({boundRecord(), record(8, "free", 50.0)});

    EXPECT_EQ(store.recordForToken("free")->id, deviceID(8));
    // A token must match whole; a prefix finds nothing.
    EXPECT_EQ(store.recordForToken("fre"), std::nullopt);
    EXPECT_EQ(store.tokenForDeviceID(deviceID(7)), "old");
    EXPECT_EQ(store.tokenForDeviceID(deviceID(9)), std::nullopt);
    EXPECT_EQ(store.tokenForControllerID(controllerUpper), "old");
    EXPECT_EQ(store.tokenForControllerID(otherController), std::nullopt);
    // The "free" record has no controller. Text that does not parse, or no identifier at all, must
    // not match that absence and hand out its token.
    EXPECT_EQ(store.tokenForControllerID(std::string("garbage")), std::nullopt);
    EXPECT_EQ(store.tokenForControllerID(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace nimbletrace::testing
