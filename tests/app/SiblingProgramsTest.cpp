// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include <fstream>

#include "adapters/secret_store/TemporaryFolder.hpp"
#include "app/SiblingPrograms.hpp"

namespace nimbletrace {
namespace {

namespace fs = std::filesystem;

// Checks how the window program is located from the receiver's own path: a file beside the
// receiver wins, otherwise the installed relative path is used. The fixture builds a small tree
// with the installed copy in place, and the rows vary what lies beside the receiver.
constexpr const char* window = "nimbletrace-receiver-window";
constexpr const char* installedWindow = "../libexec/nimbletrace/nimbletrace-receiver-window";

struct Layout {
    const char* name;
    // "file" and "folder" create an entry of that kind; another value, such as "nothing", creates
    // none.
    const char* besideSelf;  // what lies beside the receiver under the window's name
    const char* expected;    // relative to the root of the tree
};

class SiblingProgramsTest : public ::testing::TestWithParam<Layout> {
  protected:
    SiblingProgramsTest() {
        // The folders come first because ofstream creates a file but not its parent folders.
        fs::create_directories(folder_.path() / "bin");
        fs::create_directories(folder_.path() / "libexec/nimbletrace");
        std::ofstream(folder_.path() / "libexec/nimbletrace" / window) << "installed";
    }

    testing::TemporaryFolder folder_;
};

TEST_P(SiblingProgramsTest, FindsTheWindowProgram) {
    const auto& layout = GetParam();
    // Just a path: the receiver itself is never created in this tree.
    const auto self = folder_.path() / "bin/nimbletrace-receiver";
    if (std::string_view(layout.besideSelf) == "file") {
        std::ofstream(self.parent_path() / window) << "beside";
    } else if (std::string_view(layout.besideSelf) == "folder") {
        fs::create_directory(self.parent_path() / window);
    }
    // Paths compare by their text, so the result must be normalised: "bin/../libexec" would not
    // equal "libexec".
    EXPECT_EQ(SiblingPrograms::sibling(self, window, installedWindow),
              folder_.path() / layout.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SiblingProgramsTest,
    ::testing::Values(Layout{"buildTreeSideBySide", "file", "bin/nimbletrace-receiver-window"},
                      Layout{"installedByTheRelativePath", "nothing",
                             "libexec/nimbletrace/nimbletrace-receiver-window"},
                      Layout{"aFolderOfThatNameIsNoProgram", "folder",
                             "libexec/nimbletrace/nimbletrace-receiver-window"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace nimbletrace
