// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/WindowReceiverLink.hpp"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "adapters/dbus/ReceiverBusInterface.hpp"

namespace nimbletrace {
namespace {

// Keeps a local copy of the receiver's D-Bus properties and sends the window's commands as
// asynchronous calls. load() fills the copy; after that PropertiesChanged and probe() refresh it
// through take(), which also tells the listeners. Commands and probes all go through watch(),
// whose outcomes drive answering_: a call left unanswered clears it and starts the probe timer, a
// reply without an error sets it and stops the timer. The helper below separates silence, NoReply
// or Timeout, from errors that carry a reason.
bool leftUnanswered(const QDBusError& error) {
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout;
}

}  // namespace

WindowReceiverLink::WindowReceiverLink(QDBusConnection connection, QObject* parent)
    : ReceiverClient(parent),
      bus_(connection),
      receiverWatcher_(QString::fromLatin1(ReceiverBusInterface::serviceName), connection,
                       QDBusServiceWatcher::WatchForUnregistration) {
    bus_.setTimeout(answerTimeoutMilliseconds);
    probeTimer_.setInterval(answerProbeIntervalMilliseconds);
    // Idle until setAnswering(false) starts it; it then repeats until setAnswering(true) stops it.
    QObject::connect(&probeTimer_, &QTimer::timeout, this, [this] { probe(); });
    QObject::connect(&receiverWatcher_, &QDBusServiceWatcher::serviceUnregistered, this,
                     &ReceiverClient::receiverGone);
    QObject::connect(&bus_.proxy(), &ReceiverProxy::ConnectionPINChanged, this,
                     &ReceiverClient::connectionPINChanged);
}

// `loaded` is called from a later turn of the event loop, on failure too. Both paths use this
// object as context, so it is not called once the link is destroyed.
void WindowReceiverLink::load(std::function<void(const QString& problem)> loaded) {
    // Subscribed before the first read, so no change falls between the two.
    if (!bus_.watchPropertiesChanged(
            this, SLOT(propertiesDidChange(QString, QVariantMap, QStringList)))) {
        // Told from the event loop, as an answer would be, so the caller's loop runs by then.
        QTimer::singleShot(
            0, this,
            [loaded = std::move(loaded), problem = bus_.connection().lastError().message()] {
                loaded(problem);
            });
        return;
    }
    // The longer limit is for this read alone: set before the call is made and put back at once,
    // so later calls keep the short one.
    bus_.setTimeout(loadTimeoutMilliseconds);
    const auto reply = bus_.readProperties();
    bus_.setTimeout(answerTimeoutMilliseconds);
    auto* watcher = new QDBusPendingCallWatcher(reply, this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this, loaded = std::move(loaded)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<QVariantMap> values = *finished;
                         if (values.isError()) {
                             // This read bypasses watch(), so a failed load leaves answering_ and
                             // the probe timer as they were.
                             loaded(values.error().message());
                             return;
                         }
                         // Stored without propertiesChanged, unlike in take(): the caller finds
                         // the values in properties() when `loaded` runs.
                         properties_.insert(ReceiverBusClient::plainValues(values.value()));
                         loaded({});
                     });
}

void WindowReceiverLink::propertiesDidChange(const QString& interface, const QVariantMap& changed,
                                             const QStringList&) {
    // D-Bus sends PropertiesChanged for each interface of an object, so the signal's first
    // argument decides whether it is ours.
    if (interface == bus_.proxy().interface()) {
        take(ReceiverBusClient::plainValues(changed));
    }
}

// Merges: a key missing from `values` keeps its old value. The signal follows the loop, so a
// listener that calls properties() sees the new state.
void WindowReceiverLink::take(const QVariantMap& values) {
    for (auto value = values.constBegin(); value != values.constEnd(); ++value) {
        properties_.insert(value.key(), value.value());
    }
    Q_EMIT propertiesChanged(values);
}

void WindowReceiverLink::watch(const QDBusPendingCall& call,
                               std::function<void(const QDBusPendingCall&)> answered) {
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this, answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         // A late answer to an older call says nothing about now.
                         if (leftUnanswered(finished->error())) {
                             setAnswering(false);
                         } else if (!finished->isError()) {
                             setAnswering(true);
                         }
                         // Runs after setAnswering(), so a handler sees the current isAnswering().
                         // An error reply other than silence has left that flag unchanged.
                         if (answered) {
                             answered(*finished);
                         }
                     });
}

// Silence gives false with the fixed message, another error gives false with its reason. False
// with an empty text therefore means that the receiver itself said no.
void WindowReceiverLink::answerWithBool(const QDBusPendingCall& call,
                                        const AnswerHandler& answered) {
    watch(call, [answered](const QDBusPendingCall& finished) {
        const QDBusPendingReply<bool> reply = finished;
        if (leftUnanswered(reply.error())) {
            answered({false, QString::fromLatin1(notAnsweringMessage)});
        } else if (reply.isError()) {
            answered({false, QStringLiteral("Nimbletrace Receiver did not answer: %1")
                                 .arg(reply.error().message())});
        } else {
            answered({reply.value(), {}});
        }
    });
}

void WindowReceiverLink::setAnswering(bool answering) {
    // Without this return, each further unanswered call would restart the running timer and push
    // the next probe back.
    if (answering == answering_) {
        return;
    }
    answering_ = answering;
    if (answering_) {
        probeTimer_.stop();
    } else {
        probeTimer_.start();
    }
    Q_EMIT answeringChanged();
}

// Every property afresh: changes the receiver announced while stopped may have been missed.
void WindowReceiverLink::probe() {
    // An answer may take 2000 ms while the timer ticks every 1000 ms; the flag keeps those ticks
    // from piling up calls.
    if (probing_) {
        return;
    }
    probing_ = true;
    watch(bus_.readProperties(), [this](const QDBusPendingCall& finished) {
        // Cleared on errors too, or one unanswered probe would be the last.
        probing_ = false;
        const QDBusPendingReply<QVariantMap> reply = finished;
        if (!reply.isError()) {
            take(ReceiverBusClient::plainValues(reply.value()));
        }
    });
}

void WindowReceiverLink::openPairingWindow(AnswerHandler answered) {
    answerWithBool(bus_.proxy().OpenPairingWindow(), answered);
}

void WindowReceiverLink::saveConnectionPIN(const QString& pin, AnswerHandler answered) {
    answerWithBool(bus_.proxy().SaveConnectionPIN(pin), answered);
}

// No handler: the result is dropped, but watch() still notes whether the receiver answered.
void WindowReceiverLink::start() {
    watch(bus_.proxy().Start());
}

void WindowReceiverLink::closePairingWindow() {
    watch(bus_.proxy().ClosePairingWindow());
}

void WindowReceiverLink::forgetDevice(const QString& id) {
    watch(bus_.proxy().ForgetDevice(id));
}

void WindowReceiverLink::forgetAllDevices() {
    watch(bus_.proxy().ForgetAllDevices());
}

void WindowReceiverLink::requestPointerPermission() {
    watch(bus_.proxy().RequestPointerPermission());
}

void WindowReceiverLink::refreshPointerPermission() {
    watch(bus_.proxy().RefreshPointerPermission());
}

void WindowReceiverLink::setInvertIncomingScrolling(bool invert) {
    watch(bus_.setInvertIncomingScrolling(invert), [this](const QDBusPendingCall& finished) {
        // Only an error with a reason counts as a refusal; silence already shows through
        // answeringChanged.
        if (finished.isError() && !leftUnanswered(finished.error())) {
            Q_EMIT invertIncomingScrollingRefused(finished.error().message());
        }
    });
}

void WindowReceiverLink::quit() {
    watch(bus_.proxy().Quit());
}

}  // namespace nimbletrace
