// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <string>
#include <vector>

namespace nimbletrace {

/// Makes sure the background receiver runs before the window shows it. Where the bus can
/// start it (the installed D-Bus service file, or the user unit behind it) the bus does;
/// otherwise, as in the build tree, or when the start names backends of its own, the sibling
/// receiver program is started, detached, with --headless. Either way the wait for its name
/// is bounded. Needs a running Qt event loop's application object.
class ReceiverStarter {
  public:
    static constexpr int startTimeoutMilliseconds = 20000;

    /// `startArguments` are the window start's own options (--port, --secret-store,
    /// --pointer), passed to a receiver started here.
    ReceiverStarter(QDBusConnection connection, std::vector<std::string> startArguments);

    /// True once a receiver owns io.nimbletrace.Receiver; false, with the reason in `problem`.
    bool ensureRunning(QString& problem);

  private:
    bool isRunning() const;
    bool canBeActivated() const;
    bool activate(QString& problem);
    bool startSibling(QString& problem);
    bool waitForName();

    QDBusConnection connection_;
    std::vector<std::string> startArguments_;
};

}  // namespace nimbletrace
