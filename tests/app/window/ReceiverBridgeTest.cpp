// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The bridge signals a property only when the service reports a real change, and only the
// properties that depend on it.
#include "app/window/ReceiverBridge.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "WindowTestFixture.hpp"

namespace nimbletrace::testing {
namespace {

// Drives the bridge through a window fixture that stands for the phone, the listener and the
// stored PIN, and checks what the bridge then signals and publishes. Most checks follow one
// pattern: bring the fixture to a known state, attach signal spies, act, then compare counts or
// properties. Spies must be attached after any reset and before the action they measure. This id
// is the one phone that the tests pair, send input from and disconnect.
const QString phone = QStringLiteral("6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d");

class ReceiverBridgeTest : public ::testing::Test {
  protected:
    // Asked of the fixture at each use, so no test relies on the bridge staying the same object
    // across a reset.
    ReceiverBridge& bridge() { return *fixture.receiver(); }

    /// How often each change signal fired during `action`.
    std::map<std::string, int> signalsDuring(const std::function<void()>& action) {
        const char* names[] = {"statusChanged",
                               "connectionPINChanged",
                               "hasAccessibilityPermissionChanged",
                               "inputEventCountChanged",
                               "hasReceivedInputChanged",
                               "invertIncomingScrollingChanged",
                               "pairingWindowChanged"};
        std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
        for (const char* name : names) {
            // The leading "2" is the code Qt's SIGNAL macro puts before a signature, so
            // "statusChanged" becomes "2statusChanged()". The names above must therefore be
            // signals without arguments, spelled exactly.
            const auto signature = QByteArray("2") + name + "()";
            spies[name] = std::make_unique<QSignalSpy>(&bridge(), signature.constData());
        }
        action();
        std::map<std::string, int> counts;
        // Signals that stayed silent are left out, so an expected empty map means that none of the
        // seven fired, and an unexpected one breaks the comparison.
        for (const auto& [name, spy] : spies) {
            if (spy->count() > 0) {
                counts[name] = static_cast<int>(spy->count());
            }
        }
        return counts;
    }

    WindowTestFixture fixture;
};

TEST_F(ReceiverBridgeTest, EachChangeSignalsOnlyWhatDependsOnIt) {
    struct Case {
        const char* name;
        std::function<void(WindowTestFixture&, ReceiverBridge&)> action;
        std::map<std::string, int> expected;
    };
    const Case cases[] = {
        {"opening pairing",
         [](auto&, auto& b) { b.openPairingWindow(); },
         {{"pairingWindowChanged", 1}}},
        {"the same scrolling setting twice",
         [](auto&, auto& b) {
             b.setInvertIncomingScrolling(true);
             // The second call finds the value already true, so the expected count stays at 1.
             b.setInvertIncomingScrolling(true);
         },
         {{"invertIncomingScrollingChanged", 1}}},
        {"a permission re-read that finds no change",
         [](auto&, auto& b) { b.refreshAccessibilityPermission(); },
         {}},
        {"saving the same PIN", [](auto& f, auto& b) { b.saveConnectionPIN(f.validPIN()); }, {}},
        {"saving another PIN",
         [](auto&, auto& b) { b.saveConnectionPIN(QStringLiteral("73914682")); },
         {{"connectionPINChanged", 1}}},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh state; otherwise a setting or PIN changed by one case
        // could turn the next one's change into no change.
        fixture.reset(true, true);
        EXPECT_EQ(signalsDuring([&] { c.action(fixture, bridge()); }), c.expected) << c.name;
    }
}

TEST_F(ReceiverBridgeTest, InputCountsEveryEventButReceivedInputChangesOnce) {
    // Paired before counting starts, so the signals of pairing itself stay out of the result.
    fixture.pairDevice(QStringLiteral("Studio iPad"), phone);
    const auto counts = signalsDuring([&] {
        fixture.sendInput(phone);
        fixture.sendInput(phone);
        fixture.sendInput(phone);
    });
    // Three events move the counter three times, but the flag goes from false to true only at the
    // first.
    EXPECT_EQ(counts, (std::map<std::string, int>{{"hasReceivedInputChanged", 1},
                                                  {"inputEventCountChanged", 3}}));
    EXPECT_TRUE(bridge().hasReceivedInput());
}

TEST_F(ReceiverBridgeTest, PairingPublishesTheConnectedDeviceAndItsRecord) {
    const auto id = fixture.pairDevice(QStringLiteral("Studio iPad"), phone);
    EXPECT_EQ(bridge().statusKind(), ReceiverBridge::StatusKind::Connected);
    EXPECT_EQ(bridge().statusDeviceID(), id);
    EXPECT_EQ(bridge().statusDeviceName(), QStringLiteral("Studio iPad"));
    const auto& devices = *bridge().trustedDevices();
    ASSERT_EQ(devices.rowCount(), 1);
    const auto device = devices.index(0);
    EXPECT_EQ(device.data(TrustedDeviceListModel::DeviceIDRole).toString(), id);
    EXPECT_EQ(device.data(TrustedDeviceListModel::NameRole).toString(),
              QStringLiteral("Studio iPad"));
    EXPECT_TRUE(device.data(TrustedDeviceListModel::HasLastSeenRole).toBool());
    EXPECT_FALSE(bridge().isPairingWindowOpen()) << "pairing closes the window";
}

// Each case does its own reset, because the stopped state needs a receiver that was not started
// while the others need a running one.
TEST_F(ReceiverBridgeTest, EachStatusOfTheReceiverIsItsKind) {
    using Kind = ReceiverBridge::StatusKind;
    struct Case {
        const char* name;
        std::function<void(WindowTestFixture&)> arrange;
        Kind expected;
    };
    const Case cases[] = {
        {"not started", [](auto& f) { f.reset(true, false); }, Kind::Stopped},
        {"listening", [](auto& f) { f.reset(true, true); }, Kind::Waiting},
        {"a device paired",
         [](auto& f) {
             f.reset(true, true);
             f.pairDevice(QStringLiteral("Studio iPad"), phone);
         },
         Kind::Connected},
        {"the listener failed",
         [](auto& f) {
             f.reset(true, true);
             f.failListener(QStringLiteral("Address in use"));
         },
         Kind::Failed},
    };
    for (const auto& c : cases) {
        c.arrange(fixture);
        EXPECT_EQ(bridge().statusKind(), c.expected) << c.name;
    }
}

// The list is rebuilt only when the receiver's list really changed, so the rows (and the
// keyboard focus in them) survive every other change, such as each input event.
TEST_F(ReceiverBridgeTest, TheDeviceListChangesOnlyWithTheDevices) {
    auto& devices = *bridge().trustedDevices();
    // The spies are attached while the list is still empty, so the counts below are running totals
    // from the first pairing on.
    QSignalSpy resets(&devices, &TrustedDeviceListModel::modelReset);
    QSignalSpy counts(&devices, &TrustedDeviceListModel::countChanged);
    QSignalSpy seen(&devices, &TrustedDeviceListModel::latestSeenAtChanged);
    fixture.pairDevice(QStringLiteral("Studio iPad"), phone);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(seen.count(), 1);
    fixture.sendInput(phone);
    fixture.endSession(phone);
    EXPECT_EQ(resets.count(), 1) << "input and the session's end leave the list alone";
    // With a single device, the latest time over the list must equal that row's own time.
    EXPECT_DOUBLE_EQ(devices.latestSeenAt(),
                     devices.index(0).data(TrustedDeviceListModel::LastSeenAtRole).toDouble());
    bridge().forgetAllDevices();
    EXPECT_EQ(devices.rowCount(), 0);
    // An empty list has no latest time and reports zero.
    EXPECT_EQ(devices.latestSeenAt(), 0.0);
    // One change from 0 to 1 row at pairing and one from 1 to 0 here make two.
    EXPECT_EQ(counts.count(), 2);
}

TEST_F(ReceiverBridgeTest, AnUnparsableDeviceIDForgetsNothing) {
    fixture.pairDevice(QStringLiteral("Studio iPad"), phone);
    // The session is ended first, so what remains to be counted is the stored record and not a
    // live connection.
    fixture.endSession(phone);
    bridge().forgetDevice(QStringLiteral("not-a-uuid"));
    EXPECT_EQ(fixture.trustedDeviceCount(), 1);
}

// A view's copies of the revealed PIN share its characters; hiding overwrites them there.
TEST_F(ReceiverBridgeTest, TheRevealedPINIsHeldOnlyWhileShownAndOverwrittenWhenHidden) {
    EXPECT_EQ(bridge().revealedPIN(), QString());
    bridge().revealPIN();
    // Both copies are const, since a non-const access to a shared QString detaches it, and a
    // detached copy would keep its digits after hiding.
    const QString shown = bridge().revealedPIN();
    const QString spoken = bridge().spokenRevealedPIN();
    EXPECT_EQ(shown, fixture.validPIN());
    // One character for each digit and two between neighbours: n + 2(n - 1) = 3n - 2, so eight
    // digits give 22.
    EXPECT_EQ(spoken.size(), 3 * fixture.validPIN().size() - 2);
    bridge().hidePIN();
    EXPECT_EQ(bridge().revealedPIN(), QString());
    EXPECT_EQ(bridge().spokenRevealedPIN(), QString());
    for (const auto* copy : {&shown, &spoken}) {
        EXPECT_FALSE(copy->contains(fixture.validPIN().front())) << copy->toStdString();
        // Overwriting keeps the length, so each position must now hold a null character. The
        // checks before hiding ensure that the copies were not empty, which would make this pass
        // for nothing.
        EXPECT_EQ(copy->count(QChar(u'\0')), copy->size());
    }
}

}  // namespace
}  // namespace nimbletrace::testing
