// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "adapters/dbus/ReceiverBusClient.hpp"
#include "app/window/ReceiverClient.hpp"

namespace nimbletrace {

/// The window's link to the background receiver, through ReceiverBusClient. Its properties
/// come with one GetAll and then PropertiesChanged. No call waits on the GUI thread: every
/// answer is watched for, and a receiver that leaves a call unanswered for
/// answerTimeoutMilliseconds (stopped, or stuck) is taken for not answering: the waiting view
/// hears notAnsweringMessage, never a reason the receiver did not give, and the link asks
/// again every answerProbeIntervalMilliseconds until the receiver answers, then reads every
/// property afresh.
class WindowReceiverLink : public ReceiverClient {
    Q_OBJECT

  public:
    static constexpr int answerTimeoutMilliseconds = 2000;
    static constexpr int answerProbeIntervalMilliseconds = 1000;
    /// A receiver just started by the window may still be reading its secret store.
    static constexpr int loadTimeoutMilliseconds = 10000;
    static constexpr const char* notAnsweringMessage = "Nimbletrace Receiver is not answering";

    explicit WindowReceiverLink(QDBusConnection connection, QObject* parent = nullptr);

    /// Subscribes to the changes and reads every property, for the window to show them;
    /// `loaded` hears an empty problem once they are in, else the bus's reason.
    void load(std::function<void(const QString& problem)> loaded);

    QVariantMap properties() const override { return properties_; }
    void openPairingWindow(AnswerHandler answered) override;
    void saveConnectionPIN(const QString& pin, AnswerHandler answered) override;
    void start() override;
    void closePairingWindow() override;
    void forgetDevice(const QString& id) override;
    void forgetAllDevices() override;
    void requestPointerPermission() override;
    void refreshPointerPermission() override;
    void setInvertIncomingScrolling(bool invert) override;
    void quit() override;
    bool isAnswering() const override { return answering_; }

  private Q_SLOTS:
    void propertiesDidChange(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

  private:
    /// Calls `answered` with the finished call, on the GUI thread, once it has come.
    void watch(const QDBusPendingCall& call,
               std::function<void(const QDBusPendingCall&)> answered = {});
    void answerWithBool(const QDBusPendingCall& call, const AnswerHandler& answered);
    void setAnswering(bool answering);
    void probe();
    void take(const QVariantMap& values);

    ReceiverBusClient bus_;
    QDBusServiceWatcher receiverWatcher_;
    QTimer probeTimer_;
    QVariantMap properties_;
    bool answering_ = true;
    bool probing_ = false;
};

}  // namespace nimbletrace
