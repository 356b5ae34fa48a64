// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QTimer>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/service/ReceiverService.hpp"

namespace nimbletrace {

/// The receiver's object on the session bus: io.nimbletrace.Receiver1 at
/// /io/nimbletrace/Receiver, over the service's public operations and observer. Main thread
/// only, like the service.
///
/// Every message, property reads and introspection included, is answered only for a caller
/// of this process's own user: the session bus's default policy says the same, but a bus
/// configured more openly must not hand the receiver to another user. PropertiesChanged is
/// emitted only for values that really changed, compared with what the bus was last told.
class ReceiverBusObject : public QDBusVirtualObject, private ReceiverServiceObserver {
  public:
    /// `activate` shows the window; a receiver without a window passes nothing.
    ReceiverBusObject(ReceiverService& service, std::function<void()> activate);
    ~ReceiverBusObject() override;

    /// Sends the change signals on `connection`, where a ReceiverBusEndpoint passes it the
    /// calls.
    void signalOn(QDBusConnection connection);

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

    bool isFromThisUser(const QDBusMessage& message, const QDBusConnection& connection) const;
    QDBusMessage answer(const QDBusMessage& message);
    QDBusMessage answerMethod(const QDBusMessage& message);
    QDBusMessage answerPropertyCall(const QDBusMessage& message);
    QDBusMessage answerSet(const QDBusMessage& message);
    QDBusMessage forgetDevice(const QDBusMessage& message);
    QDBusMessage forgetAllDevices(const QDBusMessage& message);
    QVariantMap currentValues() const;

    void scheduleChangeSignal(bool soon);
    void emitPropertiesChanged();

    ReceiverService& service_;
    std::function<void()> activate_;
    std::optional<QDBusConnection> connection_;
    std::uint16_t listeningPort_ = 0;
    QVariantMap published_;  // what the bus was last told
    QTimer changeSignalTimer_;
};

}  // namespace nimbletrace
