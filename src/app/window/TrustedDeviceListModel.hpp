// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>

#include "adapters/dbus/BusTrustedDevice.hpp"

namespace nimbletrace {

/// The receiver's trusted devices for the window's list, in the receiver's order. Each row's
/// roles are the device's fields: `deviceID` (QML keeps the name `id` for itself), `name`,
/// `createdAt`, `lastSeenAt` (Unix seconds) and `hasLastSeen`, false for a device not seen
/// since it was migrated. Main thread only.
class TrustedDeviceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window's receiver holds its device list.")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(double latestSeenAt READ latestSeenAt NOTIFY latestSeenAtChanged)

  public:
    enum Role {
        DeviceIDRole = Qt::UserRole + 1,
        NameRole,
        CreatedAtRole,
        HasLastSeenRole,
        LastSeenAtRole
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The latest time any device was seen, in Unix seconds; 0 while none has been.
    double latestSeenAt() const;

    /// Replaces the rows, when the list differs from the one shown.
    void setDevices(const QList<BusTrustedDevice>& devices);

  Q_SIGNALS:
    void countChanged();
    void latestSeenAtChanged();

  private:
    QList<BusTrustedDevice> devices_;
};

}  // namespace nimbletrace
