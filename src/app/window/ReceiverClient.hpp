// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace nimbletrace {

/// The window's view of one receiver: the values of its bus properties (io.nimbletrace.Receiver1,
/// by property name) and its operations. The window program's is the receiver on the session
/// bus (WindowReceiverLink); the views' tests put a service of their own behind it. Main thread
/// only, and nothing waits: the two answers the views need come back through a callback.
class ReceiverClient : public QObject {
    Q_OBJECT

  public:
    /// The receiver's answer to a call the views wait for: what it said, or, when it did not
    /// say, why (`problem` then holds the words the window shows).
    struct Answer {
        bool accepted = false;
        QString problem;
    };
    using AnswerHandler = std::function<void(const Answer&)>;

    using QObject::QObject;

    /// Every property as last told.
    virtual QVariantMap properties() const = 0;

    // The answers the views wait for.
    virtual void openPairingWindow(AnswerHandler answered) = 0;
    virtual void saveConnectionPIN(const QString& pin, AnswerHandler answered) = 0;

    // The rest report through the properties.
    virtual void start() = 0;
    virtual void closePairingWindow() = 0;
    virtual void forgetDevice(const QString& id) = 0;
    virtual void forgetAllDevices() = 0;
    virtual void requestPointerPermission() = 0;
    virtual void refreshPointerPermission() = 0;
    virtual void setInvertIncomingScrolling(bool invert) = 0;
    virtual void quit() = 0;

    /// False from a call the receiver left unanswered until it answers again.
    virtual bool isAnswering() const { return true; }

  Q_SIGNALS:
    /// The properties that changed, with their new values.
    void propertiesChanged(const QVariantMap& changed);
    /// The stored PIN changed (it may still be valid, so HasValidConnectionPIN need not change).
    void connectionPINChanged();
    /// The receiver is gone: it quit, or it ended.
    void receiverGone();
    /// The scrolling setting was not changed, for the reason in `message`.
    void invertIncomingScrollingRefused(const QString& message);
    /// isAnswering() changed.
    void answeringChanged();
};

}  // namespace nimbletrace
