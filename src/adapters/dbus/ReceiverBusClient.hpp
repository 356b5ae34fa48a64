// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace nimbletrace {

/// Talks to the running receiver's bus object (the command-line verbs and window starts use
/// it). Every call blocks until the answer or the bus's call timeout.
class ReceiverBusClient {
  public:
    explicit ReceiverBusClient(QDBusConnection connection);

    /// Whether a receiver owns the bus name now.
    bool isReceiverRunning() const;

    /// Calls a method of io.nimbletrace.Receiver1; the reply or an error reply.
    QDBusMessage call(const QString& method, const QVariantList& arguments = {}) const;

    /// Every property, or nothing with the bus's message in `problem`.
    std::optional<QVariantMap> properties(QString& problem) const;

    /// Sets a property; the reply or an error reply.
    QDBusMessage setProperty(const QString& name, const QVariant& value) const;

    /// Connects `slot` (taking a QDBusMessage) to the object's PropertiesChanged signal.
    bool watchPropertiesChanged(QObject* receiver, const char* slot) const;

    /// Connects `slot` to one of the receiver interface's own signals, such as SessionEnded.
    bool watchSignal(const QString& name, QObject* receiver, const char* slot) const;

    QDBusConnection connection() const { return connection_; }

  private:
    QDBusMessage send(const QDBusMessage& call) const;

    QDBusConnection connection_;
};

}  // namespace nimbletrace
