// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusArgument>
#include <QMetaType>
#include <QString>

#include "adapters/status_notifier/StatusNotifierPixmap.hpp"

namespace nimbletrace {

/// The item's tooltip, (sa(iiay)ss): icon name, icon images, title and description.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmapList iconPixmaps;
    QString title;
    QString description;

    bool operator==(const StatusNotifierToolTip& other) const {
        return iconName == other.iconName && title == other.title &&
               description == other.description;
    }
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip);

}  // namespace nimbletrace

Q_DECLARE_METATYPE(nimbletrace::StatusNotifierToolTip)
