// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ReceiverStarter.hpp"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QTimer>

#include "adapters/dbus/ReceiverBusInterface.hpp"
#include "app/DetachedProcess.hpp"
#include "app/SiblingPrograms.hpp"

namespace nimbletrace {
namespace {

// Brings up the background receiver and judges success by whether its name is owned on the bus.
// ensureRunning returns at once if the name is taken; otherwise it either asks the bus to start
// the service or starts the sibling program and waits for the name to appear. Each failing path
// puts its reason in problem.
QString serviceName() {
    return QString::fromLatin1(ReceiverBusInterface::serviceName);
}

}  // namespace

ReceiverStarter::ReceiverStarter(QDBusConnection connection,
                                 std::vector<std::string> startArguments)
    : connection_(std::move(connection)), startArguments_(std::move(startArguments)) {}

bool ReceiverStarter::ensureRunning(QString& problem) {
    if (isRunning()) {
        return true;
    }
    // Activation by name cannot carry arguments, so start options such as --pointer x11 lead to
    // the sibling program even where the bus could start the service.
    if (startArguments_.empty() && canBeActivated()) {
        return activate(problem);
    }
    return startSibling(problem);
}

bool ReceiverStarter::isRunning() const {
    const QDBusReply<bool> owned = connection_.interface()->isServiceRegistered(serviceName());
    // A failed query counts as not running, so ensureRunning goes on to try a start.
    return owned.isValid() && owned.value();
}

bool ReceiverStarter::canBeActivated() const {
    const QDBusReply<QStringList> names = connection_.interface()->activatableServiceNames();
    return names.isValid() && names.value().contains(serviceName());
}

bool ReceiverStarter::activate(QString& problem) {
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
    // The method expects a string and an unsigned flags value; a plain 0 would be sent as a signed
    // integer and not match.
    call.setArguments({serviceName(), 0u});
    // The bus answers once the started receiver owns its name, or has failed to.
    const auto reply = connection_.call(call, QDBus::Block, startTimeoutMilliseconds);
    // An error alone is not a failure: the call may time out, for example, while the receiver has
    // claimed its name after all.
    if (reply.type() == QDBusMessage::ErrorMessage && !isRunning()) {
        problem = QStringLiteral("the D-Bus session bus could not start it: %1")
                      .arg(reply.errorMessage());
        return false;
    }
    return true;
}

bool ReceiverStarter::startSibling(QString& problem) {
    std::error_code error;
    const auto program = SiblingPrograms::receiverFromWindow(error);
    if (error) {
        problem = QStringLiteral("its program cannot be found: %1")
                      .arg(QString::fromStdString(error.message()));
        return false;
    }
    // Works on a copy, so the member keeps only the caller's options: --pointer x11 becomes
    // --headless --pointer x11.
    auto arguments = startArguments_;
    arguments.insert(arguments.begin(), "--headless");
    std::string startProblem;
    if (!DetachedProcess::start(program, arguments, startProblem)) {
        problem = QStringLiteral("%1 could not be started: %2")
                      .arg(QString::fromStdString(program.string()),
                           QString::fromStdString(startProblem));
        return false;
    }
    if (!waitForName()) {
        // The message gives the limit in seconds: 20000 / 1000 = 20.
        problem = QStringLiteral("it did not appear on the session bus within %1 seconds")
                      .arg(startTimeoutMilliseconds / 1000);
        return false;
    }
    return true;
}

bool ReceiverStarter::waitForName() {
    QEventLoop loop;
    QDBusServiceWatcher watcher(serviceName(), connection_,
                                QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    // With the loop as context object, the timer dies with it, so a timeout after an early return
    // finds nothing to call.
    QTimer::singleShot(startTimeoutMilliseconds, &loop, &QEventLoop::quit);
    // It may have claimed the name before the watcher was in place.
    if (!isRunning()) {
        loop.exec();
    }
    // Registration and timeout both end the loop in the same way, so the bus is asked again which
    // it was.
    return isRunning();
}

}  // namespace nimbletrace
