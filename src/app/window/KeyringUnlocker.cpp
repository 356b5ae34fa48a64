// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/KeyringUnlocker.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QList>

namespace nimbletrace {
namespace {

// Unlocks the default keyring through a chain of asynchronous D-Bus calls, each started from the
// reply to the one before: ReadAlias finds the collection, Unlock asks for it to be opened, and
// Prompt runs only if Unlock hands back a prompt. The chain can stop at any step, and each ending
// goes through finish(), which resets the shared state and reports the result. isAsking_ spans the
// whole chain and keeps a second request from starting alongside it.
const QString serviceName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
// D-Bus object paths cannot be empty, so the Secret Service answers "/" for "none": no collection
// from ReadAlias, no prompt needed from Unlock.
const QString noObject = QStringLiteral("/");

QString failureText(const QDBusError& error) {
    return QObject::tr("The keyring could not be unlocked: %1").arg(error.message());
}

}  // namespace

KeyringUnlocker::KeyringUnlocker(QObject* parent)
    : KeyringUnlocker(QDBusConnection::sessionBus(), parent) {}

KeyringUnlocker::KeyringUnlocker(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection)) {}

void KeyringUnlocker::unlock() {
    if (isAsking_) {
        return;  // the service's prompt is already up
    }
    // Set before the signal, so a handler that calls unlock() again returns at the guard above.
    isAsking_ = true;
    Q_EMIT isAskingChanged();
    if (!errorMessage_.isEmpty()) {
        errorMessage_.clear();
        Q_EMIT errorMessageChanged();
    }
    auto call = QDBusMessage::createMethodCall(serviceName, servicePath, serviceInterface,
                                               QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    // With this object as both the watcher's parent and the connection's context, destroying it
    // mid-call drops the callback instead of running it on a dead object.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](auto* done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *done;
        if (reply.isError()) {
            finish(false, failureText(reply.error()));
        } else if (reply.value().path() == noObject) {
            finish(false, tr("The keyring could not be unlocked: there is no default keyring."));
        } else {
            unlockCollection(reply.value());
        }
    });
}

void KeyringUnlocker::unlockCollection(const QDBusObjectPath& collection) {
    auto call = QDBusMessage::createMethodCall(serviceName, servicePath, serviceInterface,
                                               QStringLiteral("Unlock"));
    call << QVariant::fromValue(QList<QDBusObjectPath>{collection});
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](auto* done) {
        done->deleteLater();
        // Unlock returns two values, the collections already unlocked and a prompt path; index 1
        // below is the prompt.
        const QDBusPendingReply<QList<QDBusObjectPath>, QDBusObjectPath> reply = *done;
        if (reply.isError()) {
            finish(false, failureText(reply.error()));
        } else if (reply.argumentAt<1>().path() == noObject) {
            finish(true);  // it was unlocked without asking
        } else {
            showPrompt(reply.argumentAt<1>());
        }
    });
}

// The prompt is the service's own window; its answer comes as the prompt's Completed signal.
void KeyringUnlocker::showPrompt(const QDBusObjectPath& prompt) {
    promptPath_ = prompt.path();
    // Subscribed before Prompt is called, so that even an immediate Completed is not missed.
    connection_.connect(serviceName, promptPath_, promptInterface, QStringLiteral("Completed"),
                        this, SLOT(promptCompleted(bool, QDBusVariant)));
    auto call = QDBusMessage::createMethodCall(serviceName, promptPath_, promptInterface,
                                               QStringLiteral("Prompt"));
    call << QString();  // no window identifier to place the prompt over
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](auto* done) {
        done->deleteLater();
        const QDBusPendingReply<> reply = *done;
        // A successful reply ends nothing: the request stays open until Completed arrives.
        if (reply.isError()) {
            finish(false, failureText(reply.error()));
        }
    });
}

void KeyringUnlocker::promptCompleted(bool dismissed, const QDBusVariant&) {
    // A dismissed prompt ends as not unlocked but with no error text, so errorMessage stays empty.
    finish(!dismissed);
}

void KeyringUnlocker::finish(bool unlocked, const QString& error) {
    // The first ending wins: if a failed Prompt call and a Completed signal both arrive, the
    // second is ignored and finished is not emitted twice.
    if (!isAsking_) {
        return;
    }
    if (!promptPath_.isEmpty()) {
        connection_.disconnect(serviceName, promptPath_, promptInterface,
                               QStringLiteral("Completed"), this,
                               SLOT(promptCompleted(bool, QDBusVariant)));
        promptPath_.clear();
    }
    // Cleared before the signals below, so a handler of finished can call unlock() again at once.
    isAsking_ = false;
    if (errorMessage_ != error) {
        errorMessage_ = error;
        Q_EMIT errorMessageChanged();
    }
    Q_EMIT isAskingChanged();
    Q_EMIT finished(unlocked);
}

}  // namespace nimbletrace
