// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The preferences file on a real file system: private whatever the umask, replaced whole,
// never written through a symbolic link, a failed write reported, and readable by QSettings.
#include "adapters/preferences/QtPreferences.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "adapters/secret_store/TemporaryFolder.hpp"

namespace nimbletrace::testing {
namespace {

namespace fs = std::filesystem;

// Runs QtPreferences against real files and checks modes, folder contents and values from outside
// the class. The fixture only names the nested paths config/nimbletrace/receiver.ini under a
// temporary root; the first write, or a test's own setup, creates them. Values are read back
// through new QtPreferences objects or QSettings, so they must have reached the disk. The umask
// guard changes a setting of the whole process and puts the old one back when its scope ends.
class Umask {
  public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

  private:
    mode_t previous_;
};

// Uses lstat, so a symbolic link would be examined itself and not its target. The mask drops the
// file type bits and keeps the permissions with setuid, setgid and sticky. If lstat fails, the
// zeroed struct gives mode 0 and the expectation has already failed.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::string contentOf(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class QtPreferencesTest : public ::testing::Test {
  protected:
    QString path() const { return QString::fromStdString(file.string()); }

    // The four members build on one another, so their declaration order is also the required
    // initialization order.
    TemporaryFolder root;
    fs::path config = root.path() / "config";
    fs::path folder = config / "nimbletrace";
    fs::path file = folder / "receiver.ini";
};

TEST_F(QtPreferencesTest, FileAndFoldersArePrivateWhateverTheUmask) {
    // A umask of 0 removes no bits, so the modes below can only come from what the code asks for.
    // The guard needs a name: an unnamed temporary would restore the old mask at once.
    const Umask open(0);
    QtPreferences preferences(path());

    ASSERT_TRUE(preferences.setInteger("receiver.port", 47320)) << preferences.lastProblem();

    EXPECT_EQ(modeOf(config), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    // One entry means receiver.ini alone, since directory iteration skips the dot entries.
    EXPECT_EQ(entriesIn(folder), 1u) << "a temporary file was left";
}

TEST_F(QtPreferencesTest, AFolderMadeUnderALooseUmaskIsNarrowed) {
    fs::create_directories(folder);
    // Sets the mode to 0777 explicitly, because the mode create_directories leaves depends on the
    // umask of the test run.
    fs::permissions(folder, fs::perms::all);
    QtPreferences preferences(path());

    ASSERT_TRUE(preferences.setBool("receiver.invert-incoming-scrolling", true));

    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST_F(QtPreferencesTest, ValuesReadBackHereAndThroughQSettings) {
    // Each of these characters needs quoting or escaping in an INI value; QSettings, for one,
    // reads a bare comma as a list separator.
    const std::string awkward = "a \"quoted\", comma\\separated\tline";
    {
        // The writer is destroyed at the end of this block, so the reads below cannot be answered
        // from its memory.
        QtPreferences preferences(path());
        ASSERT_TRUE(preferences.setBool("receiver.invert-incoming-scrolling", true));
        ASSERT_TRUE(preferences.setInteger("receiver.port", 47320));
        ASSERT_TRUE(preferences.setString("receiver.secret-store", "secret-service"));
        ASSERT_TRUE(preferences.setString("receiver.other", awkward));
    }
    QtPreferences preferences(path());
    EXPECT_EQ(preferences.boolValue("receiver.invert-incoming-scrolling"), true);
    EXPECT_EQ(preferences.integerValue("receiver.port"), 47320);
    EXPECT_EQ(preferences.stringValue("receiver.secret-store"), "secret-service");
    EXPECT_EQ(preferences.stringValue("receiver.other"), awkward);

    const QSettings settings(path(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("receiver.port").toInt(), 47320);
    EXPECT_TRUE(settings.value("receiver.invert-incoming-scrolling").toBool());
    EXPECT_EQ(settings.value("receiver.other").toString().toStdString(), awkward);
}

// A running receiver and `--set-port` both write: neither loses what the other saved.
TEST_F(QtPreferencesTest, AValueAnotherWriterSavedMeanwhileIsKept) {
    // Both objects exist before either one writes. The receiver therefore has to take in the port
    // saved after it was constructed, or its own save would drop it.
    QtPreferences receiver(path());
    QtPreferences command(path());

    ASSERT_TRUE(command.setInteger("receiver.port", 47320));
    ASSERT_TRUE(receiver.setBool("receiver.invert-incoming-scrolling", true));

    EXPECT_EQ(QtPreferences(path()).integerValue("receiver.port"), 47320);
}

TEST_F(QtPreferencesTest, NothingIsWrittenThroughALinkOrWhereNoFileCanBe) {
    const fs::path elsewhere = root.path() / "elsewhere";
    struct Case {
        const char* name;
        // The setup is stored as a function because it has to run after the loop has cleared the
        // previous case, not when the table is built.
        std::function<void()> arrange;
        const char* problem;
    };
    const std::vector<Case> cases{
        {"the file is a symbolic link",
         [&] {
             fs::create_directories(folder);
             std::ofstream(elsewhere) << "keep me";
             fs::create_symlink(elsewhere, file);
         },
         "symbolic link"},
        {"the folder is a symbolic link",
         [&] {
             fs::create_directories(config);
             fs::create_directories(elsewhere);
             fs::create_symlink(elsewhere, folder);
         },
         "not a folder of its own"},
        {"the folder is a file",
         [&] {
             fs::create_directories(config);
             std::ofstream(folder) << "in the way";
         },
         "not a folder of its own"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The cases reuse the same two paths with different kinds of entry, so both are cleared
        // first. remove_all deletes a symbolic link itself and does not follow it.
        fs::remove_all(config);
        fs::remove_all(elsewhere);
        testCase.arrange();
        QtPreferences preferences(path());

        EXPECT_FALSE(preferences.setInteger("receiver.port", 47320));

        EXPECT_NE(preferences.lastProblem().find(testCase.problem), std::string::npos)
            << preferences.lastProblem();
        // What elsewhere is depends on the case: a file whose text must survive, a folder that
        // must stay empty, or nothing at all when a file blocks the folder, and then neither
        // branch runs.
        if (fs::is_regular_file(elsewhere)) {
            EXPECT_EQ(contentOf(elsewhere), "keep me");
        } else if (fs::is_directory(elsewhere)) {
            EXPECT_EQ(entriesIn(elsewhere), 0u);
        }
        // A refused save must not linger in memory either, so the same object is asked.
        EXPECT_EQ(preferences.integerValue("receiver.port"), std::nullopt)
            << "a value that was not saved reads back";
    }
}

}  // namespace
}  // namespace nimbletrace::testing
