// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class QDBusMessage;
class QDBusServiceWatcher;

namespace nimbletrace {

/// The desktop's notifications (org.freedesktop.Notifications), each under a key of the
/// caller's: showing a key again replaces its earlier notification, withdrawing it closes it.
///
/// Nothing is sent while no notification server owns its name: a call would otherwise start
/// one through D-Bus activation, or wait on one that is not there. Every call is asynchronous,
/// so a server that does not answer delays nothing; a notification shown before the answer to
/// the previous one arrived goes out with that answer.
///
/// Main thread only: the server's answers arrive through the Qt event loop.
class DesktopNotifications final : public QObject {
    Q_OBJECT

  public:
    /// Who the notifications come from: the application's name, its icon and its desktop
    /// entry (the hint that lets the desktop group them under the application).
    struct Sender {
        QString applicationName;
        QString icon;
        QString desktopEntry;
    };

    /// One notification: `actions` alternates action keys and their labels, as the
    /// specification of the interface has them; shown only where the server offers actions.
    struct Content {
        QString summary;
        QString body;
        QStringList actions;
    };

    DesktopNotifications(QDBusConnection bus, Sender sender);
    ~DesktopNotifications() override;

    /// Whether a server is known to be on the bus (false until its answer arrives).
    bool hasServer() const { return hasServer_; }
    /// Whether the server shows actions ("actions" among its capabilities).
    bool offersActions() const { return offersActions_; }

    /// Goes on on `bus` in place of the one given so far, after a restart of the session bus:
    /// the old server and its notifications went with the old bus.
    void followBus(QDBusConnection bus);

    void show(const QString& key, const Content& content);
    void withdraw(const QString& key);

    /// Called with the key and the action's key when the user picks an action.
    void setActionHandler(std::function<void(const QString& key, const QString& action)> handler);
    /// Called when a server appeared (after a restart of it or of the bus) and its
    /// capabilities are known: it shows nothing of what an earlier server showed.
    void setServerHandler(std::function<void()> handler);

  private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onNotificationClosed(uint id, uint reason);

  private:
    /// What the server knows of one key: its notification's id, whether a call for it is on
    /// its way, and what to send once that call is answered.
    struct Entry {
        std::uint32_t id = 0;
        bool callPending = false;
        std::optional<Content> nextContent;
        bool withdrawn = false;
    };

    void watchServer();
    void forgetServer();
    void onServerAppeared();
    void onServerGone();
    void readCapabilities();
    void sendNotify(const QString& key, const Content& content);
    void sendClose(std::uint32_t id);
    void answered(const QString& key, std::optional<std::uint32_t> id);

    QDBusConnection bus_;
    Sender sender_;
    QDBusServiceWatcher* serverWatcher_ = nullptr;
    /// Counts the buses followed: an answer that comes from an earlier one is not about
    /// anything known now.
    std::uint64_t busGeneration_ = 0;
    bool hasServer_ = false;
    bool offersActions_ = false;
    std::map<QString, Entry> entries_;
    std::function<void(const QString&, const QString&)> actionHandler_;
    std::function<void()> serverHandler_;
};

}  // namespace nimbletrace
