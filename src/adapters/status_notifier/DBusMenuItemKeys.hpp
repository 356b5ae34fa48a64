// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QStringList>

namespace nimbletrace {

/// One menu item's ID and the names of properties it no longer has, (ias), the second half of
/// ItemsPropertiesUpdated.
struct DBusMenuItemKeys {
    int id = 0;
    QStringList propertyNames;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& keys);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& keys);

}  // namespace nimbletrace

Q_DECLARE_METATYPE(nimbletrace::DBusMenuItemKeys)
