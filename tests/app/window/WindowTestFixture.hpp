// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

#include "LocalReceiverClient.hpp"
#include "app/window/ReceiverBridge.hpp"
#include "app/window/WindowPalette.hpp"
#include "core/service/ReceiverService.hpp"
#include "support/FakePorts.hpp"
#include "support/FakeTransport.hpp"
#include "support/FakeTransportConnection.hpp"
#include "support/InMemorySecretItemAccess.hpp"
#include "support/ManualScheduler.hpp"
#include "support/RecordingPointerSink.hpp"

namespace nimbletrace::testing {

/// A ReceiverService on fake ports behind a ReceiverBridge, for the window's view tests and
/// screenshots. Its clock is driven by hand, and it plays the controllers' part through the
/// fake transport. Published to QML as the context property `fixture`.
class WindowTestFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(nimbletrace::ReceiverBridge* receiver READ receiver NOTIFY receiverChanged)
    Q_PROPERTY(QString validPIN READ validPIN CONSTANT)
    Q_PROPERTY(bool permissionGranted READ permissionGranted WRITE setPermissionGranted)
    Q_PROPERTY(bool keepsSecretsInKeyring MEMBER keepsSecretsInKeyring_)

  public:
    explicit WindowTestFixture(QObject* parent = nullptr);
    ~WindowTestFixture() override;

    WindowPalette& palette() { return palette_; }
    ReceiverBridge* receiver() const { return bridge_.get(); }
    ReceiverService& service() { return *service_; }
    QString validPIN() const;
    bool permissionGranted() const { return permission_.granted; }
    void setPermissionGranted(bool granted) { permission_.granted = granted; }

    /// A new service and bridge: with the valid PIN stored or none, started (status waiting)
    /// or not (status stopped).
    Q_INVOKABLE void reset(bool withPIN, bool started);
    /// A new service on the same stored secrets (trusted devices stay), started; without
    /// the PIN when `dropPIN`.
    Q_INVOKABLE void restart(bool dropPIN);
    /// A trust token left by the earlier layout, then a restart: the service migrates it into
    /// a record of unknown date (year 1).
    Q_INVOKABLE void addMigratedDevice() { addMigratedDevices(1); }
    Q_INVOKABLE void addMigratedDevices(int count);
    /// Opens the pairing window and pairs a new controller that stays connected; its
    /// record's id, or empty when the pairing failed.
    Q_INVOKABLE QString pairDevice(const QString& name, const QString& controllerID);
    /// Reconnects a paired controller with its token.
    Q_INVOKABLE void resumeDevice(const QString& controllerID);
    Q_INVOKABLE void sendInput(const QString& controllerID);
    Q_INVOKABLE void endSession(const QString& controllerID);
    Q_INVOKABLE void failListener(const QString& message);
    Q_INVOKABLE void failSecretWrites(bool fail);
    /// The preferences refuse every write, as a read-only config folder does.
    Q_INVOKABLE void failPreferenceWrites(bool fail) { preferences_.failsWrites = fail; }
    /// The DNS-SD daemon's word: registered under `name`, or unavailable for `reason`.
    Q_INVOKABLE void reportAdvertised(const QString& name);
    Q_INVOKABLE void reportAdvertisingUnavailable(const QString& reason);
    /// A new service over a store that cannot be read, as a locked keyring.
    Q_INVOKABLE void restartWithUnreadableSecrets();
    /// The running service's store locks (or unlocks) as a keyring does, and the service hears it.
    Q_INVOKABLE void lockSecrets(bool locked);
    /// Both clocks move; timers that fall due run.
    Q_INVOKABLE void advance(double seconds);
    /// The wall clock alone moves, as if the expiry timer were late.
    Q_INVOKABLE void advanceWallClockOnly(double seconds);
    Q_INVOKABLE QString storedPIN() const;
    Q_INVOKABLE int trustedDeviceCount() const;
    Q_INVOKABLE int listenersCreated() const { return transport_.createdCount; }
    Q_INVOKABLE int permissionRequests() const { return permission_.requestCount; }
    Q_INVOKABLE void setDark(bool dark) { palette_.setDark(dark); }
    /// From now on the receiver leaves the calls the views wait for unanswered, as a stopped
    /// one does, or answers them again.
    Q_INVOKABLE void setAnswering(bool answering) { client_->setAnswering(answering); }
    /// How often the window asked the receiver to quit.
    Q_INVOKABLE int quitRequests() const { return client_->quitRequests; }

    /// A launch-at-login controller on an autostart entry in a new temporary folder, owned by
    /// the fixture. `writable` false makes the autostart folder refuse the entry: read-only,
    /// or for root, whom permissions do not stop, a file where the folder should be.
    Q_INVOKABLE QObject* makeLaunchAtLogin(bool writable);
    /// Whether the autostart entry of the last controller made exists.
    Q_INVOKABLE bool autostartEntryExists() const;

  Q_SIGNALS:
    void receiverChanged();

  private:
    struct Controller {
        std::shared_ptr<FakeTransportConnection> connection;
        std::string token;
    };

    std::shared_ptr<FakeTransportConnection> connect();
    void makeService(bool started);

    WindowPalette palette_;
    ManualScheduler scheduler_;
    InMemorySecretItemAccess secrets_;
    FakeTransport transport_;
    FakeServiceAdvertiser advertiser_;
    RecordingPointerSink pointer_;
    FakePointerPermission permission_;
    FakePreferences preferences_;
    std::shared_ptr<ReceiverService> service_;
    std::unique_ptr<LocalReceiverClient> client_;
    std::unique_ptr<ReceiverBridge> bridge_;
    std::map<std::string, Controller> controllers_;
    bool keepsSecretsInKeyring_ = true;
    std::vector<std::unique_ptr<QTemporaryDir>> folders_;
    QString autostartEntry_;
};

}  // namespace nimbletrace::testing
