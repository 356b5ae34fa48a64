// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/TrustedDeviceListModel.hpp"

#include <algorithm>

#include "app/window/UnixSeconds.hpp"

namespace nimbletrace {

// A flat list: rows exist only under the invalid root index, and a valid parent is itself a row,
// without children.
int TrustedDeviceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(devices_.size());
}

QVariant TrustedDeviceListModel::data(const QModelIndex& index, int role) const {
    // Also rejects a row past the end or an index of another model, so `at` below is in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const auto& device = devices_.at(index.row());
    switch (role) {
        case DeviceIDRole:
            return device.id;
        case Qt::DisplayRole:
        case NameRole:
            return device.name;
        case CreatedAtRole:
            return unixSeconds(device.createdAt);
        // A stored 0 stands for never seen; LastSeenAtRole then gives 0 too, so a view asks this
        // role first.
        case HasLastSeenRole:
            return device.lastSeenAt != 0;
        case LastSeenAtRole:
            return unixSeconds(device.lastSeenAt);
        default:
            return {};
    }
}

QHash<int, QByteArray> TrustedDeviceListModel::roleNames() const {
    return {{DeviceIDRole, "deviceID"},
            {NameRole, "name"},
            {CreatedAtRole, "createdAt"},
            {HasLastSeenRole, "hasLastSeen"},
            {LastSeenAtRole, "lastSeenAt"}};
}

// Starts from 0, the result for an empty list; times of 5000 and 12000 ms give 12.0.
double TrustedDeviceListModel::latestSeenAt() const {
    qint64 latest = 0;
    for (const auto& device : devices_) {
        latest = std::max(latest, device.lastSeenAt);
    }
    return unixSeconds(latest);
}

void TrustedDeviceListModel::setDevices(const QList<BusTrustedDevice>& devices) {
    if (devices == devices_) {
        return;
    }
    // Both are noted before the rows are replaced, since `latestSeenAt` reads `devices_`. Swapping
    // one device for another resets the model but leaves `countChanged` unsent.
    const auto countBefore = devices_.size();
    const auto latestBefore = latestSeenAt();
    // The rows may change only between these two calls, or attached views would keep stale
    // indexes.
    beginResetModel();
    devices_ = devices;
    endResetModel();
    if (devices_.size() != countBefore) {
        Q_EMIT countChanged();
    }
    if (latestSeenAt() != latestBefore) {
        Q_EMIT latestSeenAtChanged();
    }
}

}  // namespace nimbletrace
