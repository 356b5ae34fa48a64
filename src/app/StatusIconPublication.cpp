// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/StatusIconPublication.hpp"

#include <QDir>
#include <QFileInfo>
#include <iostream>

namespace nimbletrace {
namespace {

/// This program's folder, found through /proc/self/exe rather than PATH.
QDir programFolder() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}

/// The icon theme folder of this installation (prefix/share/icons), so that a receiver
/// installed under a prefix the desktop does not search still shows its icons.
QString installedIconThemes() {
    const QDir icons(programFolder().filePath(QStringLiteral("../share/icons")));
    return icons.exists() ? icons.canonicalPath() : QString();
}

}  // namespace

std::unique_ptr<StatusNotifierIcon> publishStatusIcon(const ReceiverNameClaim& instance,
                                                      ReceiverService& service,
                                                      std::function<void()> openWindow,
                                                      std::function<void()> quit) {
    if (instance.outcome() != ReceiverNameClaim::Outcome::claimed) {
        return nullptr;
    }
    StatusNotifierIcon::Actions actions{
        std::move(openWindow), std::move(quit), [](const QString& problem) {
            std::cerr << "Nimbletrace Receiver shows no status icon: " << problem.toStdString()
                      << "." << std::endl;
        }};
    return StatusNotifierIcon::publish(service, instance.connection(), std::move(actions),
                                       installedIconThemes());
}

}  // namespace nimbletrace
