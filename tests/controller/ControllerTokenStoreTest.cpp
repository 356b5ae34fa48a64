// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ControllerTokenStore.hpp"

namespace nimbletrace::controller {
namespace {

namespace fs = std::filesystem;

// Exercises the token store on real files in a temporary folder. The tests save under a receiver
// id, read back through token() or pairing(), and look at the file system directly for modes,
// leftovers and writes outside the store's folder. Each test gets a new fixture, hence an empty
// root that is removed afterwards.
constexpr const char* receiverID = "dc29a8eb-7cb8-4cdb-87a6-8c5781a08bfa";
constexpr const char* token = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

class ControllerTokenStoreTest : public ::testing::Test {
  protected:
    // Links inside root are removed themselves, not followed, and a root that was never created is
    // no error.
    ~ControllerTokenStoreTest() override { fs::remove_all(root); }

    static unsigned modeOf(const fs::path& path) {
        struct stat status {};
        // lstat looks at the path itself, so a link would not pass with its target's mode. The
        // mask below leaves only the permission bits.
        EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
        return status.st_mode & 0777;
    }

    // The process id keeps test programs running side by side apart. Must be declared before
    // store, whose initializer reads it.
    fs::path root = fs::temp_directory_path() / ("token-store-" + std::to_string(getpid()));
    ControllerTokenStore store{root / "state" / "nimbletrace-controller"};
};

TEST_F(ControllerTokenStoreTest, KeepsTokensPrivatelyPerReceiverWhateverTheLetterCase) {
    ASSERT_TRUE(store.save(receiverID, token));
    EXPECT_EQ(store.token(receiverID), token);
    EXPECT_EQ(store.token("DC29A8EB-7CB8-4CDB-87A6-8C5781A08BFA"), token);
    EXPECT_EQ(store.token("00000000-0000-0000-0000-000000000000"), std::nullopt);
    EXPECT_EQ(modeOf(store.folder()), 0700u);
    // The file is named after the id in lowercase, which is why the uppercase lookup above finds
    // the same token.
    EXPECT_EQ(modeOf(store.folder() / (std::string(receiverID) + ".token")), 0600u);

    ASSERT_TRUE(store.save(receiverID, "replaced"));
    EXPECT_EQ(store.token(receiverID), "replaced");
    // Replaced by rename: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(store.folder()), fs::directory_iterator()), 1);
}

// Resume presents the device it paired as, so the receiver keeps one record under one name.
TEST_F(ControllerTokenStoreTest, KeepsTheDeviceItPairedAsBesideTheToken) {
    const std::string deviceID = "6F1C1E0A-6B1D-4C43-9F3F-3D2E5A7B8C9D";
    ASSERT_TRUE(store.save(receiverID, {token, deviceID, "Desk\nPhone"}));
    const auto kept = store.pairing(receiverID);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->token, token);
    EXPECT_EQ(kept->deviceID, deviceID);
    EXPECT_EQ(kept->deviceName, "Desk Phone") << "a name must not add a line of its own";
    EXPECT_EQ(store.token(receiverID), token);

    // A file kept by an older controller holds the token alone.
    ASSERT_TRUE(store.save(receiverID, token));
    // The second save replaced the whole record: the device id and name from the first must not
    // linger.
    const auto old = store.pairing(receiverID);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->token, token);
    EXPECT_EQ(old->deviceID, "");
    EXPECT_EQ(old->deviceName, "");
}

TEST_F(ControllerTokenStoreTest, NarrowsAnOpenFolder) {
    fs::create_directories(store.folder());
    // Set explicitly, because the umask trims the mode of a newly created folder.
    fs::permissions(store.folder(), fs::perms::all);
    ASSERT_TRUE(store.save(receiverID, token));
    EXPECT_EQ(modeOf(store.folder()), 0700u);
}

TEST_F(ControllerTokenStoreTest, NeverWritesThroughAPlantedLinkOrUnderAForeignName) {
    fs::create_directories(root / "elsewhere");
    // Only the parent is made, leaving the folder's own name free for the link.
    fs::create_directories(store.folder().parent_path());
    fs::create_directory_symlink(root / "elsewhere", store.folder());
    EXPECT_FALSE(store.save(receiverID, token));
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));

    // Removes the link alone, so the refusals below are due to the ids and not to the link.
    fs::remove(store.folder());
    // From two levels below root, the first id would lead to root/escaped.token, checked at the
    // end. The last has a UUID's 36 characters, but a slash as its final one.
    for (const char* id : {"../../escaped", "", "dc29a8eb-7cb8-4cdb-87a6-8c5781a08bf/"}) {
        EXPECT_FALSE(store.save(id, token)) << id;
        EXPECT_EQ(store.token(id), std::nullopt) << id;
    }
    EXPECT_FALSE(fs::exists(root / "escaped.token"));
}

}  // namespace
}  // namespace nimbletrace::controller
