// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The file backend's own promises: private permissions, atomic replacement under SIGKILL,
// names that stay inside the folder, links never followed, crash leftovers cleaned up.
#include "adapters/secret_file/FileSecretItemAccess.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "TemporaryFolder.hpp"

namespace nimbletrace::testing {
namespace {

namespace fs = std::filesystem;

// Exercises FileSecretItemAccess on a real folder, checking both its answers and what is left on
// disk. Most tests share a fixture that names a folder not yet created and the path of one item,
// identified by the two constants here; they write, disturb the files directly, then read or write
// again. A separate test forks writers and kills them at random moments to see whether a reader
// ever meets a partial item. The last, table-driven test covers the choice of the default folder
// from two environment values.
const std::string service = "io.nimbletrace.receiver.receiver.trusted-devices";
const std::string account = "records-v2";

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Uses lstat so that a link would show its own mode, and masks off the file type bits so that the
// result compares directly with values such as 0600.
mode_t permissionsOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns a set because directory iteration has no defined order, which lets tests compare the
// whole contents at once.
std::set<std::string> entriesOf(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The umask belongs to the whole process, so it is restored on scope exit to keep one test from
// changing the modes seen by later ones.
class UmaskGuard {
  public:
    explicit UmaskGuard(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(previous_); }

  private:
    mode_t previous_;
};

class FileSecretItemAccessTest : public ::testing::Test {
  protected:
    // Declaration order matters: folder needs temporary, and items and itemPath need folder.
    TemporaryFolder temporary;
    fs::path folder = temporary.path() / "data" / "io.nimbletrace.receiver";
    FileSecretItemAccess items{folder};
    fs::path itemPath = folder / FileSecretItemAccess::itemFileName(service, account);
};

TEST_F(FileSecretItemAccessTest, FolderAndFilesArePrivateWhateverTheUmask) {
    // With no bits masked, a folder or file created with default modes would show up as 0777 or
    // 0666 below.
    const UmaskGuard openMask(0);

    ASSERT_TRUE(items.writeData(bytesOf("secret"), service, account));

    EXPECT_EQ(permissionsOf(folder.parent_path()), 0700u);
    EXPECT_EQ(permissionsOf(folder), 0700u);
    EXPECT_EQ(permissionsOf(itemPath), 0600u);
}

TEST_F(FileSecretItemAccessTest, LooseFolderAndItemModesAreNarrowedOnWrite) {
    ASSERT_TRUE(items.writeData(bytesOf("old"), service, account));
    // Loosens what the first write created, so the second write has to correct existing modes and
    // not just choose good ones for new files.
    fs::permissions(folder, fs::perms(0755));
    fs::permissions(itemPath, fs::perms(0644));

    ASSERT_TRUE(items.writeData(bytesOf("new"), service, account));

    EXPECT_EQ(permissionsOf(folder), 0700u);
    EXPECT_EQ(permissionsOf(itemPath), 0600u);
}

TEST_F(FileSecretItemAccessTest, PathCharactersInNamesStayInsideTheFolder) {
    // Separators, parent references and absolute paths appear in both halves of the key. Joined,
    // the four pairs give four different contents, so reading back the wrong item would be
    // noticed.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"../../outside", "/etc/passwd"}, {"..", ".."}, {"/", "."}, {"a/../../b", "c\\d"}};
    for (const auto& [s, a] : names) {
        ASSERT_TRUE(items.writeData(bytesOf(s + a), s, a));
        EXPECT_EQ(items.readData(s, a), SecretItemRead::found(bytesOf(s + a)));
        const std::string fileName = FileSecretItemAccess::itemFileName(s, a);
        // The allowed set is the hex digits, hyphen, dot and the letters s, r and t. A slash or
        // backslash in a file name fails here.
        EXPECT_EQ(fileName.find_first_not_of("0123456789abcdef-.secrt"), std::string::npos)
            << fileName;
    }

    // Looks one and two levels above the store: an item that had escaped through a parent
    // reference would appear as an extra entry.
    EXPECT_EQ(entriesOf(temporary.path()), std::set<std::string>{"data"});
    EXPECT_EQ(entriesOf(folder.parent_path()), std::set<std::string>{"io.nimbletrace.receiver"});
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
    }
    // Four keys must give exactly four files, which rules out both name collisions and leftover
    // temporary files.
    EXPECT_EQ(entriesOf(folder).size(), names.size());
}

TEST_F(FileSecretItemAccessTest, LinkInPlaceOfAnItemIsNeitherReadNorWrittenThrough) {
    // Writing a different item first creates the folder, so that the link can be placed where the
    // tested item would be.
    ASSERT_TRUE(items.writeData(bytesOf("first"), service, "other"));
    const fs::path outside = temporary.path() / "outside";
    std::ofstream(outside) << "not a secret item";
    fs::create_symlink(outside, itemPath);

    // Something that is not the item holds its name: its content is unknown, not absent.
    EXPECT_EQ(items.readData(service, account), SecretItemRead::unreadable());
    // An update must not reach the link's target, which the next line checks by its text.
    items.updateData(bytesOf("updated"), service, account);
    EXPECT_EQ(fileText(outside), "not a secret item");

    ASSERT_TRUE(items.writeData(bytesOf("written"), service, account));
    EXPECT_EQ(fileText(outside), "not a secret item");
    // symlink_status looks at the entry itself; plain status would follow a remaining link to the
    // outside file and pass wrongly.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(itemPath)));
    EXPECT_EQ(items.readData(service, account), SecretItemRead::found(bytesOf("written")));
}

TEST_F(FileSecretItemAccessTest, LinkedFolderIsRefused) {
    const fs::path elsewhere = temporary.path() / "elsewhere";
    fs::create_directory(elsewhere);
    // Creates only the parent, leaving the last path component free for the link.
    fs::create_directories(folder.parent_path());
    fs::create_directory_symlink(elsewhere, folder);

    EXPECT_FALSE(items.writeData(bytesOf("secret"), service, account));
    // Unreadable and absent are kept apart: a folder that cannot be used says nothing about
    // whether the item exists. For the same reason the delete below fails, while with no folder at
    // all it succeeds.
    EXPECT_EQ(items.readData(service, account), SecretItemRead::unreadable());
    EXPECT_FALSE(items.deleteItem(service, account));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(FileSecretItemAccessTest, FolderThatIsAFileFailsEveryChange) {
    fs::create_directories(folder.parent_path());
    // A regular file now holds the folder's name, so no item can be created beneath it.
    std::ofstream(folder) << "in the way";

    EXPECT_FALSE(items.writeData(bytesOf("secret"), service, account));
    EXPECT_EQ(items.readData(service, account), SecretItemRead::unreadable());
    EXPECT_FALSE(items.deleteItem(service, account));
}

TEST_F(FileSecretItemAccessTest, StaleTemporaryFilesAreIgnoredThenRemoved) {
    ASSERT_TRUE(items.writeData(bytesOf("current"), service, account));
    const fs::path stale = folder / ".tmp-1-0";
    const fs::path young = folder / ".tmp-2-0";
    std::ofstream(stale) << "torn";
    std::ofstream(young) << "in progress";
    // Goes 60 seconds past the age limit so that the file is clearly stale, whatever the rounding
    // of file times or the time the test takes.
    const auto staleAge = std::chrono::duration_cast<std::chrono::seconds>(
                              FileSecretItemAccess::staleTemporaryFileAge) +
                          std::chrono::seconds(60);
    const timespec staleTime{::time(nullptr) - staleAge.count(), 0};
    // The two entries are access time and modification time, in the order utimensat expects.
    const timespec times[2] = {staleTime, staleTime};
    ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), times, 0), 0);

    EXPECT_EQ(items.readData(service, account), SecretItemRead::found(bytesOf("current")));
    ASSERT_TRUE(items.writeData(bytesOf("next"), service, account));

    EXPECT_FALSE(fs::exists(stale));
    // A recent temporary file may belong to another writer still at work, so cleanup has to judge
    // by age and not by name alone.
    EXPECT_TRUE(fs::exists(young));
    EXPECT_EQ(items.readData(service, account), SecretItemRead::found(bytesOf("next")));
}

TEST_F(FileSecretItemAccessTest, MissingFolderReadsNothingAndDeletesAsGone) {
    EXPECT_EQ(items.readData(service, account), SecretItemRead::absent());
    // Deleting counts as success when the item is already gone, since the wanted state holds.
    EXPECT_TRUE(items.deleteItem(service, account));
    items.updateData(bytesOf("x"), service, account);
    // An update changes only an existing item, so it must not create the folder as a side effect.
    EXPECT_FALSE(fs::exists(folder));
}

// A writer killed at any instant leaves the item holding one whole content, never a mix.
// How long writing both contents once takes here and now: fsync times vary a lot between an
// idle machine and one under a parallel build, and the kills must land across whole writes.
std::chrono::microseconds timeToWriteBoth(const fs::path& folder, const Bytes& first,
                                          const Bytes& second) {
    FileSecretItemAccess writer(folder);
    const auto start = std::chrono::steady_clock::now();
    constexpr int pairs = 3;
    for (int pair = 0; pair < pairs; ++pair) {
        // Ends each pair with first, so the store is left holding the content it had before the
        // measurement. Averaging three pairs evens out a single slow sync.
        writer.writeData(second, service, account);
        writer.writeData(first, service, account);
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start) /
           pairs;
}

TEST(FileSecretItemAccessCrashTest, KilledWriterLeavesOneWholeContent) {
    constexpr int runs = 150;
    TemporaryFolder temporary;
    const fs::path folder = temporary.path() / "store";
    // The contents differ in length and in every byte, 65536 of one letter against 3000 of
    // another, so a cut-off or partly overwritten file equals neither.
    const Bytes first(64 * 1024, 'a');
    const Bytes second(3000, 'b');
    // Puts a whole item in place before any kill; otherwise a child killed before finishing its
    // first write could leave nothing to find.
    ASSERT_TRUE(FileSecretItemAccess(folder).writeData(first, service, account));
    // Allows kills across about four pairs of writes, with a floor of 20 ms. A pair taking 10 ms
    // gives a limit of 40 ms; one taking 2 ms would give 8 ms, so 20 ms is used.
    const auto longestDelayMicroseconds = static_cast<int>(
        std::max<std::int64_t>(20'000, 4 * timeToWriteBoth(folder, first, second).count()));

    const unsigned seed = std::random_device{}();
    // Puts the seed into any failure message, so the same sequence of delays can be drawn again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, longestDelayMicroseconds);
    std::size_t secondSeen = 0;

    for (int run = 0; run < runs; ++run) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never leaves this loop, so it cannot return into the test framework and run
        // the remaining tests twice. Only the kill ends it, and SIGKILL lets no cleanup code run.
        if (child == 0) {
            FileSecretItemAccess writer(folder);
            for (unsigned i = 0;; ++i) {
                // Starts with second and then alternates. A child killed before its first write
                // takes effect leaves the content from the run before.
                writer.writeData(i % 2 == 0 ? second : first, service, account);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so no write can overlap the read below and no
        // zombie is left behind.
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        // Reads through a new object each run, so the answer comes from what the killed writer
        // left on disk.
        const auto read = FileSecretItemAccess(folder).readData(service, account);
        ASSERT_TRUE(read.isFound()) << "run " << run;
        const Bytes& content = read.data();
        ASSERT_TRUE(content == first || content == second)
            << "run " << run << ": " << content.size() << " bytes";
        secondSeen += content == second ? 1 : 0;
    }
    // Both contents turning up shows the kills landed while the writer was busy.
    EXPECT_GT(secondSeen, 0u);
    // If all 150 runs had shown second, the kills would have hit only one phase of the writing.
    EXPECT_LT(secondSeen, static_cast<std::size_t>(runs));
}

// A null pointer stands for an unset variable, which is distinct from an empty one. An empty
// folder means that no default can be chosen.
struct DefaultFolderCase {
    const char* name;
    const char* xdgDataHome;
    const char* home;
    std::optional<fs::path> folder;
};

class FileSecretItemAccessDefaultFolderTest : public ::testing::TestWithParam<DefaultFolderCase> {};

TEST_P(FileSecretItemAccessDefaultFolderTest, Chooses) {
    EXPECT_EQ(FileSecretItemAccess::defaultFolder(GetParam().xdgDataHome, GetParam().home),
              GetParam().folder);
}

// An unset, empty or relative data home falls back to .local/share under the home folder. If the
// home folder is also missing or relative, there is no result, so a path depending on the current
// directory is never chosen in these rows.
INSTANTIATE_TEST_SUITE_P(
    Environments, FileSecretItemAccessDefaultFolderTest,
    ::testing::Values(
        DefaultFolderCase{"xdgDataHome", "/srv/data", "/home/lena",
                          fs::path("/srv/data/io.nimbletrace.receiver")},
        DefaultFolderCase{"unsetXdgDataHome", nullptr, "/home/lena",
                          fs::path("/home/lena/.local/share/io.nimbletrace.receiver")},
        DefaultFolderCase{"relativeXdgDataHome", "data", "/home/lena",
                          fs::path("/home/lena/.local/share/io.nimbletrace.receiver")},
        DefaultFolderCase{"emptyXdgDataHome", "", "/home/lena",
                          fs::path("/home/lena/.local/share/io.nimbletrace.receiver")},
        DefaultFolderCase{"noHome", nullptr, nullptr, std::nullopt},
        DefaultFolderCase{"relativeHome", "", "lena", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace nimbletrace::testing
