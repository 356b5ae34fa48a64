// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// A preferences file that is not as the receiver writes it is told apart from a sound one, and
// is moved aside whole before the next change writes the file afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "adapters/preferences/QtPreferences.hpp"
#include "adapters/secret_store/TemporaryFolder.hpp"

namespace nimbletrace::testing {
namespace {

namespace fs = std::filesystem;

// Writes sample contents to a preferences file and checks whether damage() reports a problem, then
// follows one cut-off file through its replacement. The fixture puts each table row into
// receiver.ini in its own temporary folder before a QtPreferences object opens it. The separate
// test runs in order: keepAside(), a look at both set-aside copies, a new setting, and a read
// through a second object.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct PreferencesFileCase {
    const char* name;
    std::string content;
    bool damaged;
};

class QtPreferencesDamageTest : public ::testing::TestWithParam<PreferencesFileCase> {
  protected:
    // The stream is a temporary, so it is flushed and closed when this statement ends, before the
    // test body opens the file.
    void SetUp() override { std::ofstream(file, std::ios::binary) << GetParam().content; }

    QtPreferences preferences() const { return QtPreferences(QString::fromStdString(file)); }

    // Must stay above file, whose initializer calls root.path().
    TemporaryFolder root;
    fs::path file = root.path() / "receiver.ini";
};

TEST_P(QtPreferencesDamageTest, IsToldApartFromASoundFile) {
    EXPECT_EQ(preferences().damage().has_value(), GetParam().damaged);
}

// The nulBytes row passes its length, 10 characters of header line plus 3 NULs, because a plain C
// string would stop at the first NUL and lose the bytes under test.
INSTANTIATE_TEST_SUITE_P(
    Files, QtPreferencesDamageTest,
    ::testing::Values(PreferencesFileCase{"asWritten", "[General]\nreceiver.secret-store=file\n\n",
                                          false},
                      PreferencesFileCase{"noSection", "receiver.secret-store=file\n", false},
                      PreferencesFileCase{"commentsAndBlankLines",
                                          "; mine\n\n[General]\n#x\nreceiver.port=1\n", false},
                      PreferencesFileCase{"empty", "", true},
                      PreferencesFileCase{"truncated", "[General]\nreceiver.secret-st", true},
                      PreferencesFileCase{"truncatedSection", "[Gene", true},
                      PreferencesFileCase{"garbage", "\x89PNG\r\n\x1a\n\xff\xfe", true},
                      PreferencesFileCase{"nulBytes", std::string("[General]\n\0\0\0", 13), true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(QtPreferencesKeepAsideTest, MovesTheFileAsideWholeAndTheNextChangeWritesItAfresh) {
    TemporaryFolder root;
    const fs::path file = root.path() / "receiver.ini";
    std::ofstream(file) << "[General]\nreceiver.secret-st";
    std::ofstream(root.path() / "receiver.ini.broken") << "an earlier one";
    QtPreferences preferences(QString::fromStdString(file));

    const auto kept = preferences.keepAside();

    // The name ending in .broken is already taken, so the new copy must get -2. ASSERT also stops
    // the test before an empty result is dereferenced below.
    ASSERT_EQ(kept, (root.path() / "receiver.ini.broken-2").string());
    EXPECT_EQ(contentOf(*kept), "[General]\nreceiver.secret-st");
    EXPECT_EQ(contentOf(root.path() / "receiver.ini.broken"), "an earlier one");
    // Nothing is left at the path now: a missing file is not damage, while the empty file in the
    // table is.
    EXPECT_FALSE(preferences.damage());
    ASSERT_TRUE(preferences.setString("receiver.secret-store", "file"));
    EXPECT_EQ(QtPreferences(QString::fromStdString(file)).stringValue("receiver.secret-store"),
              "file");
}

}  // namespace
}  // namespace nimbletrace::testing
