// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The receiver service on the real file secret store (fake network, pointer and clock): store
// failures as a real file system produces them, not as a fake imitates them.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "adapters/secret_file/FileSecretItemAccess.hpp"
#include "adapters/secret_store/TemporaryFolder.hpp"
#include "core/service/ReceiverService.hpp"
#include "core/trust/ConnectionPINStore.hpp"
#include "core/trust/TrustedDeviceStore.hpp"
#include "support/ControllerLines.hpp"
#include "support/FakePorts.hpp"
#include "support/FakeTransport.hpp"
#include "support/FakeTransportConnection.hpp"
#include "support/ManualScheduler.hpp"
#include "support/RecordingPointerSink.hpp"

namespace nimbletrace::testing {
namespace {

// Runs a whole receiver service on a file secret store in a temporary folder and makes one store
// failure happen for real, by freezing the records file with the immutable flag. Two devices are
// paired through the fake transport; forgetting them all must then fail, stop the service and keep
// both records. startService replaces the service but keeps the fixture's store, fakes and clock,
// so the second run starts from the files the first one left, and there the same call must
// succeed.
const std::string pin = "48201937";
const std::string phoneA = "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d";
const std::string phoneB = "0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04";

/// Sets the immutable flag on a file while it lives: nobody, root included, can replace or
/// remove it then. Setting the flag needs CAP_LINUX_IMMUTABLE.
class ImmutableFile {
  public:
    // A read-only descriptor is enough, because the flag is changed by ioctl and not by writing to
    // the file.
    explicit ImmutableFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        set_ = fd_ >= 0 && changeFlag(true);
        // errno is read straight after the failed open or ioctl, before another call can overwrite
        // it. When open fails, the && above skips changeFlag, so the error kept is the one from
        // open.
        error_ = set_ ? 0 : errno;
    }
    ~ImmutableFile() {
        // The flag comes off through the same descriptor, so this has to happen before the close.
        // A file left immutable could not be deleted along with its folder.
        if (set_) {
            changeFlag(false);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool isSet() const { return set_; }
    int error() const { return error_; }

  private:
    bool changeFlag(bool immutable) {
        int flags = 0;
        // FS_IOC_SETFLAGS replaces the whole set of flags, so the current ones are read first and
        // a single bit is changed; flags the file already had are kept.
        if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) {
            return false;
        }
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        return ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }

    int fd_;
    bool set_ = false;
    int error_ = 0;
};

class ReceiverServiceFileSecretStoreTest : public ::testing::Test {
  protected:
    // The PIN has to be stored before a device pairs, since pairDevice sends this same value.
    void SetUp() override { ASSERT_TRUE(ConnectionPINStore::standard(items).save(pin)); }

    void TearDown() override { service.reset(); }

    /// A fresh service on the same folder, as after a restart of the receiver.
    void startService() {
        // The new service is created before the assignment lets go of the previous one, so for a
        // moment both exist on the same store and transport.
        service = ReceiverService::create({scheduler, items, transport, advertiser, pointer,
                                           permission, preferences, "Test Desktop", nullptr},
                                          ReceiverServiceConfiguration::standard());
        service->start();
        transport.current()->report(TransportListener::State::ready);
    }

    std::shared_ptr<FakeTransportConnection> connect() {
        auto connection = std::make_shared<FakeTransportConnection>();
        transport.current()->handOver(connection);
        connection->becomeReady();
        return connection;
    }

    std::string pairDevice(const std::string& deviceID) {
        EXPECT_TRUE(service->openPairingWindow());
        auto connection = connect();
        connection->deliver(pairLine(pin, deviceID));
        const auto reply = connection->sentText();
        EXPECT_TRUE(reply.starts_with("paired:")) << "pairing was refused";
        // The 8 is the seven characters of the prefix plus the newline that ends the reply:
        // "paired:abc" and its newline are 11 characters, so 3 are taken from index 7, giving
        // "abc".
        return reply.substr(std::string("paired:").size(), reply.size() - 8);
    }

    // Built from the same standard names and naming function as the store uses, so that the file
    // frozen is the one holding the records.
    std::filesystem::path recordsFile() const {
        const auto names = TrustedDeviceStoreNames::standard();
        return items.folder() /
               FileSecretItemAccess::itemFileName(names.service, names.recordsAccount);
    }

    // The order of these members matters: items takes its path from folder, and service comes last
    // so that it is destroyed before the ports it was given.
    TemporaryFolder folder;
    FileSecretItemAccess items{folder.path() / "io.nimbletrace.receiver"};
    ManualScheduler scheduler;
    FakeTransport transport;
    FakeServiceAdvertiser advertiser;
    RecordingPointerSink pointer;
    FakePointerPermission permission;
    FakePreferences preferences;
    std::shared_ptr<ReceiverService> service;
};

TEST_F(ReceiverServiceFileSecretStoreTest, ForgetAllThatCannotDeleteTheRecordsStopsAndKeepsThem) {
    startService();
    const auto tokenA = pairDevice(phoneA);
    pairDevice(phoneB);
    auto connected = connect();
    // A resumed connection gives the test a live one that the failed forgetting must cancel.
    connected->deliver(resumeLine(tokenA));
    ASSERT_EQ(connected->sentText(), "ok\n");

    {
        const ImmutableFile frozen(recordsFile());
        // Without root the flag usually cannot be set, so the test is skipped; as root the same
        // failure counts as an error in the assertion below.
        if (!frozen.isSet() && ::geteuid() != 0) {
            GTEST_SKIP() << "making the records file immutable needs root: "
                         << std::strerror(frozen.error());
        }
        ASSERT_TRUE(frozen.isSet()) << std::strerror(frozen.error());
        service->forgetAllDevices();
    }

    EXPECT_EQ(service->status(),
              ReceiverStatus::failed("Nimbletrace could not securely forget every device. The "
                                     "receiver is stopped; restart it and try again."));
    EXPECT_EQ(service->trustedDeviceRecords().size(), 2u) << "the records still there are listed";
    EXPECT_FALSE(service->hasListener());
    EXPECT_GE(connected->cancelCount, 1);

    // Restarted, the receiver still knows both devices, and forgetting now succeeds.
    startService();
    EXPECT_EQ(service->trustedDeviceRecords().size(), 2u);
    service->forgetAllDevices();
    EXPECT_EQ(service->status(), ReceiverStatus::waiting());
    EXPECT_TRUE(service->trustedDeviceRecords().empty());
    EXPECT_TRUE(service->hasListener());
    // A second store on the same items reads what was really saved, independently of the service's
    // own view.
    const TrustedDeviceStore store(items, TrustedDeviceStoreNames::standard(),
                                   [this] { return scheduler.now(); });
    EXPECT_TRUE(store.acceptedTokens().empty());
    // Forgetting must also leave the old token on the revoked list, not merely drop it from the
    // accepted ones.
    EXPECT_TRUE(store.activeRevokedTokens(scheduler.now()).contains(tokenA));
}

}  // namespace
}  // namespace nimbletrace::testing
