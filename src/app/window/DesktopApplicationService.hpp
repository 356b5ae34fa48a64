// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace nimbletrace {

/// The window program as a D-Bus activatable application: it owns the bus name of its desktop
/// ID (io.nimbletrace.receiver) while it runs and serves org.freedesktop.Application at
/// /io/nimbletrace/receiver, so the desktop's launcher, `gio launch` and a second start raise
/// the one window. Activate passes on the launcher's activation token, so a Wayland compositor
/// lets the raised window take the focus. Main thread only.
class DesktopApplicationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

  public:
    enum class Claim { claimed, alreadyRunning, failed };

    /// `raise` shows the window and brings it to the front.
    DesktopApplicationService(QDBusConnection connection, std::function<void()> raise);

    /// Registers the object, then claims the name (never queued, never replacing).
    Claim claim(QString& problem);

    /// Asks the window program that owns the name to raise its window, with this process's
    /// own activation token; false, with the reason in `problem`, when it does not answer.
    bool activateRunning(QString& problem) const;

    /// The platform data a launcher hands over, from this process's environment.
    static QVariantMap platformDataFromEnvironment();

  public Q_SLOTS:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& name, const QVariantList& parameter,
                        const QVariantMap& platformData);

  private:
    QDBusConnection connection_;
    std::function<void()> raise_;
};

}  // namespace nimbletrace
