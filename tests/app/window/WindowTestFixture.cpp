// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "WindowTestFixture.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "adapters/autostart/XdgAutostartEntry.hpp"
#include "app/window/LaunchAtLoginController.hpp"
#include "core/trust/ConnectionPINStore.hpp"
#include "core/trust/TrustedDeviceStoreNames.hpp"

namespace nimbletrace::testing {
namespace {

// Builds a ReceiverService, its client and its bridge over fakes that are members of the fixture.
// Those fakes outlive each rebuild, so secrets, clock and listener count carry over from one
// service to the next unless a method changes them. makeService is the one place where the three
// are replaced, and reset, restart and the other restarting methods prepare the store and then
// call it. Controllers are played by delivering JSON lines to fake connections: pairDevice keeps
// the connection and the token it got in controllers_, and resumeDevice, sendInput and endSession
// look them up there.
const std::string fixturePIN = "48201937";

std::string pairLine(const std::string& code, const std::string& deviceID,
                     const std::string& name) {
    // The values are spliced in unescaped, so they must hold no quotes, backslashes or line
    // breaks. The closing newline ends the message.
    return R"({"kind":"pair","dx":0,"dy":0,"button":0,"code":")" + code + R"(","deviceID":")" +
           deviceID + R"(","deviceName":")" + name + "\"}\n";
}

std::string resumeLine(const std::string& token, const std::string& deviceID) {
    return R"({"kind":"resume","dx":0,"dy":0,"button":0,"token":")" + token + R"(","deviceID":")" +
           deviceID + "\"}\n";
}

}  // namespace

WindowTestFixture::WindowTestFixture(QObject* parent) : QObject(parent) {
    reset(true, true);
}

WindowTestFixture::~WindowTestFixture() {
    // Released from the outside in: the bridge was built on the client, and the client on the
    // service.
    bridge_.reset();
    client_.reset();
    controllers_.clear();
    service_.reset();
}

QString WindowTestFixture::validPIN() const {
    return QString::fromStdString(fixturePIN);
}

void WindowTestFixture::reset(bool withPIN, bool started) {
    // Tokens from the old store mean nothing to the new one, so the controllers go too. The clock
    // and the pointer permission are not reset.
    controllers_.clear();
    preferences_.failsWrites = false;
    secrets_ = InMemorySecretItemAccess();
    if (withPIN) {
        ConnectionPINStore::standard(secrets_).save(fixturePIN);
    }
    makeService(started);
}

void WindowTestFixture::restart(bool dropPIN) {
    for (auto& entry : controllers_) {
        // Only the connection goes; the token stays for resumeDevice. Until that has run,
        // sendInput and endSession have no connection to use for this controller.
        entry.second.connection.reset();
    }
    if (dropPIN) {
        const auto store = ConnectionPINStore::standard(secrets_);
        secrets_.deleteItem(store.service(), store.account());
    }
    makeService(true);
}

void WindowTestFixture::addMigratedDevices(int count) {
    const auto names = TrustedDeviceStoreNames::standard();
    std::string tokens = "[";
    // Builds a JSON array by hand: a count of 3 gives
    // ["legacyToken","legacyToken1","legacyToken2"], and 0 gives [].
    for (int index = 0; index < count; ++index) {
        // Tokens as a receiver issues them: Base64 text (these need not decode).
        tokens += (index == 0 ? "\"legacyToken" : ",\"legacyToken") +
                  (index == 0 ? std::string() : std::to_string(index)) + "\"";
    }
    // Stored before the new service is made, so that it finds the list when it starts.
    secrets_.putText(names.service, names.legacyTokensAccount, tokens + "]");
    makeService(true);
}

void WindowTestFixture::makeService(bool started) {
    // Views made from the previous bridge must be gone by now: tests reset before they
    // create their views.
    bridge_.reset();
    client_.reset();
    service_.reset();
    // The service gets the fixture's own fakes, so a test can go on steering them while it runs.
    service_ = ReceiverService::create({scheduler_, secrets_, transport_, advertiser_, pointer_,
                                        permission_, preferences_, "Test Desktop", nullptr},
                                       ReceiverServiceConfiguration::standard());
    client_ = std::make_unique<LocalReceiverClient>(*service_, keepsSecretsInKeyring_);
    // Both callbacks ask the fixture at the time of the call, so the bridge follows a clock or a
    // PIN that changes later.
    bridge_ = std::make_unique<ReceiverBridge>(
        *client_, [this] { return scheduler_.now().unixSeconds(); },
        [this] { return storedPIN(); });
    if (started) {
        // The transport is shared by successive services, so current() alone could still be the
        // previous one's listener. Only a higher count shows that this start made its own.
        const auto listenersBefore = transport_.createdCount;
        service_->start();
        // A service that cannot read its secrets makes no listener.
        if (transport_.createdCount > listenersBefore) {
            transport_.current()->report(TransportListener::State::ready);
        }
    }
    // Sent last, once the new bridge is in place and any listener is ready: QML bindings drop the
    // old pointer and read receiver again.
    Q_EMIT receiverChanged();
}

// Needs a started service whose listener exists, since the connection is handed to the current
// one.
std::shared_ptr<FakeTransportConnection> WindowTestFixture::connect() {
    auto connection = std::make_shared<FakeTransportConnection>();
    transport_.current()->handOver(connection);
    connection->becomeReady();
    return connection;
}

QString WindowTestFixture::pairDevice(const QString& name, const QString& controllerID) {
    // A window that is already open is used as it is.
    if (!service_->isPairingWindowOpen() && !service_->openPairingWindow()) {
        return {};
    }
    auto connection = connect();
    connection->deliver(pairLine(fixturePIN, controllerID.toStdString(), name.toStdString()));
    const auto sent = connection->sentText();
    const std::string prefix = "paired:";
    if (!sent.starts_with(prefix)) {
        return {};
    }
    connection->completeSends();
    // Strips the prefix and the one character that ends the reply: from "paired:abc" plus a
    // newline, 11 characters, it takes 11 - 7 - 1 = 3, "abc". Pairing the same controllerID again
    // replaces its entry.
    controllers_[controllerID.toStdString()] = {
        connection, sent.substr(prefix.size(), sent.size() - prefix.size() - 1)};
    const auto& status = service_->status();
    // The id is the service's own, in lowercase, not the controllerID passed in.
    return QString::fromStdString(status.deviceID.lowercaseText());
}

void WindowTestFixture::resumeDevice(const QString& controllerID) {
    // at() throws for a controller that never paired, here as in sendInput and endSession.
    auto& controller = controllers_.at(controllerID.toStdString());
    controller.connection = connect();
    controller.connection->deliver(resumeLine(controller.token, controllerID.toStdString()));
    controller.connection->completeSends();
}

void WindowTestFixture::sendInput(const QString& controllerID) {
    controllers_.at(controllerID.toStdString())
        .connection->deliver(R"({"kind":"move","dx":3,"dy":-2,"button":0})"
                             "\n");
}

void WindowTestFixture::endSession(const QString& controllerID) {
    auto& connection = controllers_.at(controllerID.toStdString()).connection;
    connection->deliverEndOfStream();
    connection->completeSends();
    connection->deliverCancellation();
    // Runs the work that the closing steps above posted to the scheduler, so the caller sees the
    // session's end at once.
    scheduler_.runPosted();
}

void WindowTestFixture::failListener(const QString& message) {
    transport_.current()->report(TransportListener::State::failed, message.toStdString());
}

void WindowTestFixture::reportAdvertised(const QString& name) {
    advertiser_.report({AdvertisingState::Kind::advertising, name.toStdString()});
}

void WindowTestFixture::reportAdvertisingUnavailable(const QString& reason) {
    advertiser_.report({AdvertisingState::Kind::unavailable, reason.toStdString()});
}

void WindowTestFixture::failSecretWrites(bool fail) {
    secrets_.failAll(InMemorySecretItemAccess::Operation::write, fail);
    secrets_.failAll(InMemorySecretItemAccess::Operation::update, fail);
}

void WindowTestFixture::restartWithUnreadableSecrets() {
    // Set before the service is made, so its start meets the failure. It stays set until
    // lockSecrets(false) lifts it.
    secrets_.failAll(InMemorySecretItemAccess::Operation::read, true);
    makeService(true);
}

void WindowTestFixture::lockSecrets(bool locked) {
    secrets_.failAll(InMemorySecretItemAccess::Operation::read, locked);
    service_->secretStoreMayBeReadable();
}

void WindowTestFixture::advance(double seconds) {
    scheduler_.advance(seconds);
}

void WindowTestFixture::advanceWallClockOnly(double seconds) {
    scheduler_.setWallClock(scheduler_.now() + seconds);
}

QString WindowTestFixture::storedPIN() const {
    // A non-const copy, which this const method can hand to ConnectionPINStore. A missing PIN
    // reads as empty.
    auto secrets = secrets_;
    return QString::fromStdString(ConnectionPINStore::standard(secrets).load().value_or(""));
}

int WindowTestFixture::trustedDeviceCount() const {
    return static_cast<int>(service_->trustedDeviceRecords().size());
}

QObject* WindowTestFixture::makeLaunchAtLogin(bool writable) {
    // Kept in folders_ because QTemporaryDir deletes its folder when destroyed.
    auto& folder = folders_.emplace_back(std::make_unique<QTemporaryDir>());
    const QString autostart = folder->filePath(QStringLiteral("autostart"));
    autostartEntry_ = autostart + QStringLiteral("/io.nimbletrace.receiver.desktop");
    // In the writable case nothing is created, so the entry starts without its autostart folder.
    if (!writable) {
        if (::geteuid() == 0) {
            QFile blocker(autostart);
            blocker.open(QIODevice::WriteOnly);
        } else {
            // The folder must exist before its mode can change; 0555 lets it be listed and
            // entered, but no file be added.
            QDir().mkpath(autostart);
            ::chmod(QFile::encodeName(autostart).constData(), 0555);
        }
    }
    auto item = std::make_unique<XdgAutostartEntry>(autostartEntry_.toStdString(),
                                                    "/usr/bin/nimbletrace-receiver");
    // With the fixture as its parent, Qt deletes the controller along with it, and the QML engine
    // does not take ownership.
    return new LaunchAtLoginController(std::move(item), this);
}

bool WindowTestFixture::autostartEntryExists() const {
    return QFileInfo::exists(autostartEntry_);
}

}  // namespace nimbletrace::testing
