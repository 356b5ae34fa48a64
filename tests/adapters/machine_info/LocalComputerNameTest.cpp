// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/machine_info/LocalComputerName.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

namespace nimbletrace {
namespace {

// Checks which name localComputerName takes from a machine-info file, and that it falls back to
// the host name when the file gives none. Each case's text is written to a temporary file, and the
// result is compared with the expected name or with what gethostname reports.
std::string currentHostName() {
    char buffer[256] = {};
    // The last byte is held back and stays zero, so the text is terminated even if a long name is
    // cut.
    gethostname(buffer, sizeof buffer - 1);
    return buffer;
}

struct MachineInfoCase {
    const char* name;
    const char* content;
    std::optional<std::string> expected;  // nothing: the host name
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type.
void PrintTo(const MachineInfoCase& c, std::ostream* os) {
    *os << c.name;
}

class LocalComputerNameTest : public ::testing::TestWithParam<MachineInfoCase> {
  protected:
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("machine-info-" + std::to_string(getpid()));
    // Each case has its own fixture object, so the file is gone before the next case writes to the
    // same path.
    ~LocalComputerNameTest() override { std::filesystem::remove(file); }
};

TEST_P(LocalComputerNameTest, ReadsThePrettyHostname) {
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read.
    std::ofstream(file) << GetParam().content;
    EXPECT_EQ(localComputerName(file), GetParam().expected.value_or(currentHostName()));
}

// Inside double quotes a backslash is dropped before a quote, a backslash or a dollar sign, but \n
// stays as two characters. An empty value and an unclosed quote count as no name.
INSTANTIATE_TEST_SUITE_P(
    MachineInfo, LocalComputerNameTest,
    ::testing::Values(
        MachineInfoCase{"doubleQuoted", "CHASSIS=laptop\nPRETTY_HOSTNAME=\"Anna's Laptop\"\n",
                        "Anna's Laptop"},
        MachineInfoCase{"singleQuoted", "PRETTY_HOSTNAME='Büro \"Nord\"'\n", "Büro \"Nord\""},
        MachineInfoCase{"unquotedWithEscapedSpace", "PRETTY_HOSTNAME=Plain\\ Name\n", "Plain Name"},
        MachineInfoCase{"escapesInDoubleQuotes",
                        "PRETTY_HOSTNAME=\"Say \\\"hi\\\" \\\\ \\$HOME \\n\"\n",
                        "Say \"hi\" \\ $HOME \\n"},
        MachineInfoCase{"lastAssignmentWins", "PRETTY_HOSTNAME=First\nPRETTY_HOSTNAME=Second\n",
                        "Second"},
        MachineInfoCase{"commentedOut", "# PRETTY_HOSTNAME=\"Old\"\n", std::nullopt},
        MachineInfoCase{"otherKeysOnly", "CHASSIS=desktop\nICON_NAME=computer\n", std::nullopt},
        MachineInfoCase{"emptyValue", "PRETTY_HOSTNAME=\n", std::nullopt},
        MachineInfoCase{"unbalancedQuote", "PRETTY_HOSTNAME=\"Half\n", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LocalComputerNameFallbackTest, MissingFileGivesTheHostName) {
    EXPECT_EQ(localComputerName("/nonexistent/machine-info"), currentHostName());
}

}  // namespace
}  // namespace nimbletrace
