// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>

namespace nimbletrace {

/// Tells once when a bus connection is lost (the bus daemon ended or restarted). Qt does not
/// reconnect by itself and has no signal of its own for it; libdbus delivers the local
/// Disconnected signal, which Qt passes to whoever connects to it. Nothing runs while the
/// connection is healthy. Main thread only.
class SessionBusDisconnectWatch : public QObject {
    Q_OBJECT

  public:
    SessionBusDisconnectWatch(QDBusConnection connection, std::function<void()> lost);
    ~SessionBusDisconnectWatch() override;

    /// Whether the watch could be installed; without it a lost bus goes unnoticed.
    bool isWatching() const { return watching_; }

  private Q_SLOTS:
    void disconnected();

  private:
    QDBusConnection connection_;
    std::function<void()> lost_;
    bool watching_ = false;
};

}  // namespace nimbletrace
