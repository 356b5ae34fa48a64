// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ListeningPortPreference.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "app/SetPortCommand.hpp"
#include "support/FakePorts.hpp"

namespace nimbletrace {
namespace {

using testing::FakePreferences;

// Checks how the port for one run follows from the command line and the saved preference, and how
// SetPortCommand reports and stores a port. Each row fills a FakePreferences, asks portForThisRun
// once, and compares the port and whether a warning was written. The first SetPortCommand test
// writes and reads through the same preferences, so both classes must agree on how the port is
// stored.
struct PortCase {
    const char* name;
    std::optional<std::uint16_t> commandLine;
    // Wider than a port, so that rows can hold 65536 and -1.
    std::optional<std::int64_t> saved;
    std::uint16_t expected;
    bool warns;
};

class ListeningPortForThisRunTest : public ::testing::TestWithParam<PortCase> {};

TEST_P(ListeningPortForThisRunTest, ChoosesThePort) {
    const auto& c = GetParam();
    FakePreferences preferences;
    // Without a saved value the key stays absent, which is a different case from a saved 0.
    if (c.saved) {
        preferences.integers[ListeningPortPreference::key] = *c.saved;
    }
    std::ostringstream warnings;
    EXPECT_EQ(ListeningPortPreference(preferences).portForThisRun(c.commandLine, warnings),
              c.expected);
    EXPECT_EQ(!warnings.str().empty(), c.warns) << warnings.str();
}

// An expected 0 alone cannot tell a refused value from a saved 0: 65536 cut to 16 bits would also
// be 0. The warning column separates them.
INSTANTIATE_TEST_SUITE_P(
    Port, ListeningPortForThisRunTest,
    ::testing::Values(PortCase{"NothingSaved", std::nullopt, std::nullopt, 0, false},
                      PortCase{"Saved", std::nullopt, 47000, 47000, false},
                      PortCase{"CommandLineOverridesSaved", 5000, 47000, 5000, false},
                      PortCase{"CommandLineZeroOverridesSaved", 0, 47000, 0, false},
                      PortCase{"SavedZero", std::nullopt, 0, 0, false},
                      PortCase{"SavedTooLarge", std::nullopt, 65536, 0, true},
                      PortCase{"SavedNegative", std::nullopt, -1, 0, true}),
    [](const auto& row) { return row.param.name; });

TEST(SetPortCommandTest, SavesThePortTheNextRunUses) {
    FakePreferences preferences;
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(SetPortCommand::run(preferences, 47000, out, errors), 0);
    EXPECT_EQ(out.str(), "Port 47000 saved: the receiver listens on it from its next start.\n");
    std::ostringstream warnings;
    EXPECT_EQ(ListeningPortPreference(preferences).portForThisRun(std::nullopt, warnings), 47000);

    // Saving 0 must replace the 47000 from before, not be taken as nothing to save.
    EXPECT_EQ(SetPortCommand::run(preferences, 0, out, errors), 0);
    EXPECT_EQ(ListeningPortPreference(preferences).portForThisRun(std::nullopt, warnings), 0);
    EXPECT_TRUE(errors.str().empty());
}

TEST(SetPortCommandTest, SaysWhenThePreferencesCannotBeWritten) {
    FakePreferences preferences;
    preferences.failsWrites = true;
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(SetPortCommand::run(preferences, 47000, out, errors), 1);
    // The success line must not appear when the write failed.
    EXPECT_TRUE(out.str().empty());
    EXPECT_EQ(errors.str(), "Could not save the port: the preferences file cannot be written.\n");
}

}  // namespace
}  // namespace nimbletrace
