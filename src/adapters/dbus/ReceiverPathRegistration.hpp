// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QPointer>
#include <optional>
#include <vector>

namespace nimbletrace {

/// The receiver's path on the session bus, registered before the name is claimed: a call that
/// the bus delivers as soon as the name is ours (a D-Bus activation's first call, a command-line
/// verb racing the start) finds the path and waits here until the receiver serves it, instead of
/// getting UnknownObject. Main thread only.
class ReceiverPathRegistration : public QDBusVirtualObject {
  public:
    ReceiverPathRegistration() = default;
    ~ReceiverPathRegistration() override;
    ReceiverPathRegistration(const ReceiverPathRegistration&) = delete;
    ReceiverPathRegistration& operator=(const ReceiverPathRegistration&) = delete;

    /// Registers the path on `connection`; false when it cannot be registered.
    bool publish(QDBusConnection connection);
    bool isPublished() const { return connection_.has_value(); }

    /// From now on `handler` answers every call, the held ones first, in their order.
    void serve(QDBusVirtualObject& handler);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  private:
    std::optional<QDBusConnection> connection_;
    QPointer<QDBusVirtualObject> handler_;
    bool served_ = false;
    std::vector<QDBusMessage> held_;
};

}  // namespace nimbletrace
