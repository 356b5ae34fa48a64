// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/StatusIconPublication.hpp"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <iostream>

namespace nimbletrace {
namespace {

/// This program's folder, found through /proc/self/exe rather than PATH.
QDir programFolder() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}

/// The application as its menu entry starts it: the receiver program with no options, which
/// opens the window (or raises the one already open).
void startApplicationWindow() {
    const auto program = programFolder().filePath(QStringLiteral("nimbletrace-receiver"));
    if (!QProcess::startDetached(program, {})) {
        std::cerr << "Could not open the Nimbletrace Receiver window: " << program.toStdString()
                  << " did not start." << std::endl;
    }
}

/// The icon theme folder of this installation (prefix/share/icons), so that a receiver
/// installed under a prefix the desktop does not search still shows its icons.
QString installedIconThemes() {
    const QDir icons(programFolder().filePath(QStringLiteral("../share/icons")));
    return icons.exists() ? icons.canonicalPath() : QString();
}

}  // namespace

std::unique_ptr<StatusNotifierIcon> publishStatusIcon(const ReceiverInstance& instance,
                                                      ReceiverService& service,
                                                      std::function<void()> quit) {
    if (instance.outcome() != ReceiverInstance::Claim::claimed) {
        return nullptr;
    }
    StatusNotifierIcon::Actions actions{
        startApplicationWindow, std::move(quit), [](const QString& problem) {
            std::cerr << "Nimbletrace Receiver shows no status icon: " << problem.toStdString()
                      << "." << std::endl;
        }};
    return StatusNotifierIcon::publish(service, instance.connection(), std::move(actions),
                                       installedIconThemes());
}

}  // namespace nimbletrace
