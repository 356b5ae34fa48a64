// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ReceiverBusNames.hpp"
#include "adapters/dbus/CallerUserCache.hpp"
#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

/// The receiver's object on the session bus: io.nimbletrace.Receiver1 at
/// /io/nimbletrace/Receiver, over the service's public operations and observer. Main thread
/// only, like the service.
///
/// Every message, property reads and introspection included, is answered only for a caller
/// of this process's own user: the session bus's default policy says the same, but a bus
/// configured more openly must not hand the receiver to another user. The caller's user is
/// known before any argument is looked at; the first call of each caller waits for the bus
/// daemon's answer without blocking (CallerUserCache). A message over 64 KiB is refused from
/// any caller: no call of this interface comes near it. PropertiesChanged is emitted only for
/// values that really changed, compared with what the bus was last told.
class ReceiverBusObject : public QDBusVirtualObject, private ReceiverServiceObserver {
  public:
    static constexpr qsizetype maximumMessageBytes = 64 * 1024;

    /// What the receiver's process does for the calls that reach past the service.
    struct Actions {
        std::function<void()> activate;  // opens the window
        std::function<void()> quit;      // ends the receiver, after the reply went out
        bool keepsSecretsInKeyring = false;
    };

    ReceiverBusObject(ReceiverService& service, Actions actions);
    ~ReceiverBusObject() override;

    /// Sends the change signals on `connection`, where a ReceiverPathRegistration passes it the
    /// calls, and learns its callers' users there.
    void signalOn(QDBusConnection connection);

    /// The methods the dispatch answers, for the check against the interface's XML file.
    static QStringList answeredMethodNames();
    /// Every property, as GetAll answers it.
    QVariantMap currentValues() const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  private:
    void receiverServiceDidChange(Property property) override;
    void receiverServiceListenerDidBecomeReady(std::uint16_t port) override;
    void receiverServiceSessionDidAuthenticate(const std::string& peer,
                                               double handshakeSeconds) override;
    void receiverServiceSessionDidEnd(SessionEndReason reason, bool wasAuthorized,
                                      const std::string& peer) override;
    void emitSignal(const QString& name, const QVariantList& arguments);

    void answerForThisUser(const QDBusMessage& message, const QDBusConnection& connection,
                           std::optional<uint> callerUid);
    QDBusMessage answer(const QDBusMessage& message);
    QDBusMessage answerStandardInterface(const QDBusMessage& message) const;
    /// A method: its name, the signature it takes, what it takes in words, and its answer.
    struct MethodRow {
        QLatin1String name;
        const char* signature;
        const char* takes;
        QDBusMessage (ReceiverBusObject::*answer)(const QDBusMessage& message);
    };
    static const std::array<MethodRow, ReceiverBusNames::allMethodNames.size()>& methodRows();

    QDBusMessage answerMethod(const QDBusMessage& message);
    QDBusMessage start(const QDBusMessage& message);
    QDBusMessage openPairingWindow(const QDBusMessage& message);
    QDBusMessage closePairingWindow(const QDBusMessage& message);
    QDBusMessage saveConnectionPIN(const QDBusMessage& message);
    QDBusMessage requestPointerPermission(const QDBusMessage& message);
    QDBusMessage refreshPointerPermission(const QDBusMessage& message);
    QDBusMessage activate(const QDBusMessage& message);
    QDBusMessage quit(const QDBusMessage& message);
    QDBusMessage answerPropertyCall(const QDBusMessage& message);
    QDBusMessage answerSet(const QDBusMessage& message);
    QDBusMessage forgetDevice(const QDBusMessage& message);
    QDBusMessage forgetAllDevices(const QDBusMessage& message);

    void scheduleChangeSignal(bool soon);
    void emitPropertiesChanged();

    ReceiverService& service_;
    Actions actions_;
    std::optional<QDBusConnection> connection_;
    std::unique_ptr<CallerUserCache> callerUsers_;
    std::uint16_t listeningPort_ = 0;
    QVariantMap published_;  // what the bus was last told
    QTimer changeSignalTimer_;
};

}  // namespace nimbletrace
