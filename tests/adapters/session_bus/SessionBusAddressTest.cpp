// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// A bus that started the receiver by activation names itself by its guid; a bus restarted at the
// same address has another, so the address is kept without it.
#include "adapters/session_bus/SessionBusAddress.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace nimbletrace {
namespace {

struct AddressCase {
    const char* name;
    const char* address;
    const char* withoutGuid;
};

class SessionBusAddressGuidTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(SessionBusAddressGuidTest, DropsOnlyTheGuid) {
    EXPECT_EQ(SessionBusAddress::withoutServerGuid(GetParam().address), GetParam().withoutGuid);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SessionBusAddressGuidTest,
    ::testing::Values(
        AddressCase{"guidLast", "unix:path=/run/user/1000/bus,guid=0123abcd",
                    "unix:path=/run/user/1000/bus"},
        AddressCase{"guidFirst", "unix:guid=0123abcd,path=/tmp/bus", "unix:path=/tmp/bus"},
        AddressCase{"noGuid", "unix:path=/tmp/bus", "unix:path=/tmp/bus"},
        AddressCase{"otherKeysKept", "unix:abstract=/tmp/dbus-x,guid=ff,runtime=yes",
                    "unix:abstract=/tmp/dbus-x,runtime=yes"},
        AddressCase{"everyEntry", "unix:path=/a,guid=1;tcp:host=localhost,port=1,guid=2",
                    "unix:path=/a;tcp:host=localhost,port=1"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SessionBusAddressTest, TheEnvironmentsAddressIsFoundWithoutItsGuid) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/bus,guid=0123abcd", 1);
    std::string problem;
    EXPECT_EQ(SessionBusAddress::find(problem), "unix:path=/tmp/bus");

    SessionBusAddress::forgetServerGuid();
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/tmp/bus");
}

}  // namespace
}  // namespace nimbletrace
