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

const QString phone = QStringLiteral("6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d");

class ReceiverBridgeTest : public ::testing::Test {
  protected:
    ReceiverBridge& bridge() { return *static_cast<ReceiverBridge*>(fixture.receiver()); }

    /// How often each change signal fired during `action`.
    std::map<std::string, int> signalsDuring(const std::function<void()>& action) {
        const char* names[] = {"statusChanged",
                               "connectionPINChanged",
                               "trustedDevicesChanged",
                               "hasAccessibilityPermissionChanged",
                               "inputEventCountChanged",
                               "hasReceivedInputChanged",
                               "invertIncomingScrollingChanged",
                               "pairingWindowChanged"};
        std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
        for (const char* name : names) {
            const auto signature = QByteArray("2") + name + "()";
            spies[name] = std::make_unique<QSignalSpy>(&bridge(), signature.constData());
        }
        action();
        std::map<std::string, int> counts;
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
        fixture.reset(true, true);
        EXPECT_EQ(signalsDuring([&] { c.action(fixture, bridge()); }), c.expected) << c.name;
    }
}

TEST_F(ReceiverBridgeTest, InputCountsEveryEventButReceivedInputChangesOnce) {
    fixture.pairDevice(QStringLiteral("Studio iPad"), phone);
    const auto counts = signalsDuring([&] {
        fixture.sendInput(phone);
        fixture.sendInput(phone);
        fixture.sendInput(phone);
    });
    EXPECT_EQ(counts, (std::map<std::string, int>{{"hasReceivedInputChanged", 1},
                                                  {"inputEventCountChanged", 3}}));
    EXPECT_TRUE(bridge().hasReceivedInput());
}

TEST_F(ReceiverBridgeTest, PairingPublishesTheConnectedDeviceAndItsRecord) {
    const auto id = fixture.pairDevice(QStringLiteral("Studio iPad"), phone);
    EXPECT_EQ(bridge().statusKind(), QStringLiteral("connected"));
    EXPECT_EQ(bridge().statusDeviceID(), id);
    EXPECT_EQ(bridge().statusDeviceName(), QStringLiteral("Studio iPad"));
    ASSERT_EQ(bridge().trustedDevices().size(), 1);
    const auto device = bridge().trustedDevices().front().toMap();
    EXPECT_EQ(device.value("id").toString(), id);
    EXPECT_EQ(device.value("name").toString(), QStringLiteral("Studio iPad"));
    EXPECT_FALSE(bridge().isPairingWindowOpen()) << "pairing closes the window";
}

TEST_F(ReceiverBridgeTest, AnUnparsableDeviceIDForgetsNothing) {
    fixture.pairDevice(QStringLiteral("Studio iPad"), phone);
    fixture.endSession(phone);
    bridge().forgetDevice(QStringLiteral("not-a-uuid"));
    EXPECT_EQ(fixture.trustedDeviceCount(), 1);
}

}  // namespace
}  // namespace nimbletrace::testing
