// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/notifications/DesktopNotifications.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>
#include <utility>

namespace nimbletrace {
namespace {

// Shows, replaces and closes desktop notifications over D-Bus, with one entry per key of the
// caller's. Once a server is found on the bus its capabilities are read, and only then is the
// server handler told. Each entry has at most one Notify call on its way; newer content or a
// withdrawal waits in the entry until the answer brings the id. Losing the server or changing the
// bus clears the entries, and answers that still arrive are matched by bus generation and key
// before they are used.
const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");

// The server's own default for how long a notification stays.
constexpr int serverDefaultTimeout = -1;

QDBusMessage notificationsCall(const QString& method) {
    return QDBusMessage::createMethodCall(notificationsService, notificationsPath,
                                          notificationsInterface, method);
}

}  // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, Sender sender)
    : bus_(std::move(bus)), sender_(std::move(sender)) {
    watchServer();
}

void DesktopNotifications::followBus(QDBusConnection bus) {
    // The signals are disconnected while bus_ is still the old connection. The generation goes up
    // before watchServer(), whose pending call captures the new number.
    forgetServer();
    delete serverWatcher_;
    serverWatcher_ = nullptr;
    bus_.disconnect(notificationsService, notificationsPath, notificationsInterface,
                    QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    bus_.disconnect(notificationsService, notificationsPath, notificationsInterface,
                    QStringLiteral("NotificationClosed"), this,
                    SLOT(onNotificationClosed(uint, uint)));
    bus_ = std::move(bus);
    ++busGeneration_;
    watchServer();
}

void DesktopNotifications::watchServer() {
    // Without a connection hasServer_ stays false, so show() does nothing until followBus() brings
    // a connected bus.
    if (!bus_.isConnected()) {
        return;
    }
    serverWatcher_ = new QDBusServiceWatcher(notificationsService, bus_,
                                             QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(serverWatcher_, &QDBusServiceWatcher::serviceRegistered, this,
            &DesktopNotifications::onServerAppeared);
    connect(serverWatcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            &DesktopNotifications::onServerGone);
    bus_.connect(notificationsService, notificationsPath, notificationsInterface,
                 QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    bus_.connect(notificationsService, notificationsPath, notificationsInterface,
                 QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint)));
    // NameHasOwner, not a call to the server: that would start one by activation.
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << notificationsService;
    // Asked after the watcher is connected, so a server that appears in between is not missed. If
    // both report it, onServerAppeared() acts on the first only.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, generation = busGeneration_] {
                watcher->deleteLater();
                const QDBusPendingReply<bool> reply = *watcher;
                if (generation == busGeneration_ && !reply.isError() && reply.value()) {
                    onServerAppeared();
                }
            });
}

// What is on the screen stays there when the receiver ends: a notification that no longer
// holds is closed.
DesktopNotifications::~DesktopNotifications() {
    for (const auto& [key, entry] : entries_) {
        // An id of 0 marks an entry for which the server has not given an id yet.
        if (entry.id != 0 && hasServer_) {
            sendClose(entry.id);
        }
    }
}

void DesktopNotifications::setActionHandler(
    std::function<void(const QString& key, const QString& action)> handler) {
    actionHandler_ = std::move(handler);
}

void DesktopNotifications::setServerHandler(std::function<void()> handler) {
    serverHandler_ = std::move(handler);
}

void DesktopNotifications::onServerAppeared() {
    if (!hasServer_) {
        hasServer_ = true;
        readCapabilities();
    }
}

void DesktopNotifications::onServerGone() {
    forgetServer();
}

// A new server knows none of the old one's notifications.
void DesktopNotifications::forgetServer() {
    hasServer_ = false;
    offersActions_ = false;
    entries_.clear();
}

void DesktopNotifications::readCapabilities() {
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(notificationsCall(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, generation = busGeneration_] {
                watcher->deleteLater();
                if (generation != busGeneration_) {
                    return;
                }
                const QDBusPendingReply<QStringList> reply = *watcher;
                // An error counts as a server without actions, and the handler still runs:
                // notifications can be shown without them.
                offersActions_ =
                    !reply.isError() && reply.value().contains(QStringLiteral("actions"));
                if (serverHandler_) {
                    serverHandler_();
                }
            });
}

void DesktopNotifications::show(const QString& key, const Content& content) {
    if (!hasServer_) {
        return;
    }
    // Creates the entry on first use. Clearing withdrawn takes back a withdrawal that was still
    // waiting for the pending call's answer.
    auto& entry = entries_[key];
    entry.withdrawn = false;
    if (entry.callPending) {
        // Only the latest content is kept: showing A, B and C before A is answered sends A, then
        // C.
        entry.nextContent = content;
        return;
    }
    sendNotify(key, content);
}

void DesktopNotifications::withdraw(const QString& key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        return;
    }
    auto& entry = found->second;
    // Content that was waiting must not go out after the withdrawal.
    entry.nextContent.reset();
    if (entry.callPending) {
        entry.withdrawn = true;  // closed once the server has said which one it is
        return;
    }
    if (entry.id != 0) {
        sendClose(entry.id);
    }
    entries_.erase(found);
}

void DesktopNotifications::sendNotify(const QString& key, const Content& content) {
    auto& entry = entries_[key];
    auto call = notificationsCall(QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), sender_.desktopEntry}};
    // An id of 0 asks the server for a new notification, while an earlier id has it replace that
    // one. Actions are left out until the capabilities have been read.
    call << sender_.applicationName << static_cast<uint>(entry.id) << sender_.icon
         << content.summary << content.body << (offersActions_ ? content.actions : QStringList())
         << hints << serverDefaultTimeout;
    entry.callPending = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The key is captured, not the entry, since the entry may be gone by the time the answer
    // arrives; answered() looks it up again.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, key, generation = busGeneration_] {
                watcher->deleteLater();
                if (generation != busGeneration_) {
                    return;  // its entry went with the earlier bus
                }
                const QDBusPendingReply<uint> reply = *watcher;
                answered(key, reply.isError() ? std::nullopt
                                              : std::optional<std::uint32_t>(reply.value()));
            });
}

void DesktopNotifications::answered(const QString& key, std::optional<std::uint32_t> id) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        return;  // the server went away meanwhile
    }
    auto& entry = found->second;
    entry.callPending = false;
    // After an error the earlier id stays. If there was none it remains 0, and the next show()
    // asks for a new notification.
    if (id) {
        entry.id = *id;
    }
    // For show, withdraw and show again before the first answer, the last show() has cleared
    // withdrawn and set nextContent, so the new content is sent under the id just received.
    if (entry.withdrawn) {
        if (entry.id != 0) {
            sendClose(entry.id);
        }
        entries_.erase(found);
    } else if (entry.nextContent) {
        // Emptied before sending, or the answer to this next call would send the same content
        // again.
        const Content next = *std::exchange(entry.nextContent, std::nullopt);
        sendNotify(key, next);
    }
}

void DesktopNotifications::sendClose(std::uint32_t id) {
    auto call = notificationsCall(QStringLiteral("CloseNotification"));
    call << static_cast<uint>(id);
    // Sent without waiting for a reply: nothing here depends on the outcome.
    bus_.send(call);
}

void DesktopNotifications::onActionInvoked(uint id, const QString& action) {
    // The server reports only its id, so the key is found by search; an id that matches no entry
    // is ignored.
    for (const auto& [key, entry] : entries_) {
        if (entry.id == id && id != 0 && actionHandler_) {
            actionHandler_(key, action);
            return;
        }
    }
}

void DesktopNotifications::onNotificationClosed(uint id, uint reason) {
    (void)reason;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // An entry with a call on its way is kept, because answered() still needs it to store the
        // new id and to carry out a waiting withdrawal or update.
        if (it->second.id == id && id != 0 && !it->second.callPending) {
            entries_.erase(it);
            return;
        }
    }
}

}  // namespace nimbletrace
