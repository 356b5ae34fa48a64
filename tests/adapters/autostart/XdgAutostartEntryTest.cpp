// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/autostart/XdgAutostartEntry.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../secret_store/TemporaryFolder.hpp"

namespace nimbletrace {
namespace {

// Checks the login autostart entry against real files in a temporary folder. The tests create,
// change or remove the desktop entry through an XdgAutostartEntry, or plant a file by hand, then
// compare its answers with what is on disk. The text that entryText() builds is also checked
// directly, without a file. The path is the only link between an item and the fixture's helpers,
// so both must use entry().
class XdgAutostartEntryTest : public ::testing::Test {
  protected:
    // Only names the path. The autostart folder does not exist until a test or the item makes it,
    // so registering has to create the folder too.
    std::filesystem::path entry() const {
        return folder.path() / "autostart" / "io.nimbletrace.receiver.desktop";
    }
    // Replaces the whole file. The stream is a temporary that closes at the end of its statement,
    // so the text is on disk before the item reads it.
    void writeEntry(const std::string& text) {
        std::filesystem::create_directories(entry().parent_path());
        std::ofstream(entry()) << text;
    }
    // A missing file reads as an empty string, the same as an empty one.
    std::string readEntry() const {
        std::ifstream file(entry());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    testing::TemporaryFolder folder;
};

TEST_F(XdgAutostartEntryTest, RegisteringWritesAnEntryThatStartsTheProgram) {
    XdgAutostartEntry item(entry(), "/opt/nimbletrace/bin/nimbletrace-receiver", {"--headless"});
    std::string error;
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(item.setRegistered(true, error)) << error;
    EXPECT_TRUE(item.isEnabled());
    const auto text = readEntry();
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    // The line breaks on both sides make this match a whole line: a quoted path or a further
    // argument would fail it.
    EXPECT_NE(text.find("\nExec=/opt/nimbletrace/bin/nimbletrace-receiver --headless\n"),
              std::string::npos);
    // Registering again replaces the entry rather than failing.
    EXPECT_TRUE(item.setRegistered(true, error)) << error;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry().parent_path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST_F(XdgAutostartEntryTest, AnEnabledEntryOfAnotherFormCountsAndIsRewritten) {
    std::filesystem::create_directories(entry().parent_path());
    std::ofstream(entry()) << "[Desktop Entry]\nType=Application\n"
                              "Exec=/usr/libexec/nimbletrace/nimbletrace-receiver-window\n";
    XdgAutostartEntry item(entry(), "nimbletrace-receiver", {"--headless"});
    // This call must come before the file is read: isEnabled() itself rewrites the planted entry,
    // which starts another program without the argument.
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(readEntry(), XdgAutostartEntry::entryText("nimbletrace-receiver", {"--headless"}));
}

TEST_F(XdgAutostartEntryTest, UnregisteringRemovesTheEntryAndAnAbsentOneIsNoError) {
    XdgAutostartEntry item(entry(), "/usr/bin/nimbletrace-receiver");
    std::string error;
    ASSERT_TRUE(item.setRegistered(true, error));
    ASSERT_TRUE(item.setRegistered(false, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(entry()));
    EXPECT_TRUE(item.setRegistered(false, error)) << error;
}

TEST_F(XdgAutostartEntryTest, EnabledUnlessTheMainGroupSaysHidden) {
    struct Case {
        const char* name;
        const char* text;
        bool enabled;
    };
    const Case cases[] = {
        {"plain entry", "[Desktop Entry]\nExec=x\n", true},
        {"hidden", "[Desktop Entry]\nHidden=true\n", false},
        {"hidden with spaces", "[Desktop Entry]\nHidden = true\n", false},
        {"hidden false", "[Desktop Entry]\nHidden=false\n", true},
        {"hidden in another group", "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n",
         true},
        {"empty file", "", true},
    };
    // One item serves all cases, so isEnabled() has to read the file afresh each time;
    // writeEntry() replaces whatever the previous case left.
    XdgAutostartEntry item(entry(), "/usr/bin/nimbletrace-receiver");
    for (const auto& c : cases) {
        writeEntry(c.text);
        EXPECT_EQ(item.isEnabled(), c.enabled) << c.name;
    }
}

TEST_F(XdgAutostartEntryTest, ExecQuotesWhatTheDesktopEntryFormatReserves) {
    struct Case {
        const char* name;
        const char* executable;
        const char* exec;
    };
    // Reserved characters are escaped twice, once for the quoted argument and once for the string
    // value: the single backslash in the path becomes two, then four in the file. A percent sign
    // is doubled instead, because a single one starts a field code.
    const Case cases[] = {
        {"plain", "/usr/bin/nimbletrace-receiver", "Exec=/usr/bin/nimbletrace-receiver"},
        {"space", "/home/a b/receiver", "Exec=\"/home/a b/receiver\""},
        {"dollar and quote", "/x/$y\"z", "Exec=\"/x/\\\\$y\\\\\"z\""},
        {"backslash", "/x\\y", "Exec=\"/x\\\\\\\\y\""},
        {"percent", "/x/50%", "Exec=\"/x/50%%\""},
    };
    for (const auto& c : cases) {
        const auto text = XdgAutostartEntry::entryText(c.executable);
        EXPECT_NE(text.find(std::string("\n") + c.exec + "\n"), std::string::npos)
            << c.name << ":\n"
            << text;
    }
}

TEST_F(XdgAutostartEntryTest, AFolderThatCannotBeMadeGivesAnErrorAndNoEntry) {
    // A file where the autostart folder should be refuses the entry, for root too.
    std::ofstream(folder.path() / "autostart") << "not a folder";
    XdgAutostartEntry item(entry(), "/usr/bin/nimbletrace-receiver");
    std::string error;
    EXPECT_FALSE(item.setRegistered(true, error));
    EXPECT_TRUE(error.starts_with("Could not create the folder "));
    EXPECT_NE(error.find((folder.path() / "autostart").string()), std::string::npos);
    EXPECT_FALSE(item.isEnabled());
}

// Written as it is, the path would end its line early and add a second Exec line, so registering
// must fail before a file exists.
TEST_F(XdgAutostartEntryTest, AProgramPathWithALineBreakIsRefused) {
    XdgAutostartEntry item(entry(), "/tmp/evil\nExec=rm");
    std::string error;
    EXPECT_FALSE(item.setRegistered(true, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(entry()));
}

}  // namespace
}  // namespace nimbletrace
