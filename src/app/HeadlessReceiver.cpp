// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/HeadlessReceiver.hpp"

#include <QCoreApplication>
#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include "adapters/dbus/ReceiverBusObject.hpp"
#include "adapters/dbus/ReceiverNameClaim.hpp"
#include "adapters/dbus/SecretServiceUnlockWatcher.hpp"
#include "adapters/dbus/SessionBus.hpp"
#include "adapters/session_bus/SessionBusAddress.hpp"
#include "app/BusControlCommand.hpp"
#include "app/ConnectionPageRelease.hpp"
#include "app/ExitStatus.hpp"
#include "app/NotificationPublication.hpp"
#include "app/ProgramStart.hpp"
#include "app/ReceiverPlatform.hpp"
#include "app/ServiceDiagnostics.hpp"
#include "app/ServiceEventPrinter.hpp"
#include "app/StartupPageRelease.hpp"
#include "app/StatusIconPublication.hpp"
#include "app/TerminationSignalWatcher.hpp"
#include "app/WindowLauncher.hpp"
#include "core/service/ReceiverService.hpp"

namespace nimbletrace {
namespace {

/// The receiver's bus object, serving `path`, when this receiver owns the name; nothing
/// (after a warning on standard error) without a bus.
std::unique_ptr<ReceiverBusObject> publishOnBus(const ReceiverNameClaim& instance,
                                                ReceiverPathRegistration& path,
                                                ReceiverService& service,
                                                ReceiverBusObject::Actions actions) {
    if (instance.outcome() != ReceiverNameClaim::Outcome::claimed) {
        const auto problem = instance.problem().toStdString();
        std::cerr << "Nimbletrace Receiver runs without control: "
                  << (instance.outcome() == ReceiverNameClaim::Outcome::noBus
                          ? "no session bus could be reached (" + problem + ")"
                          : problem)
                  << ". The command-line commands and D-Bus cannot reach it." << std::endl;
        return nullptr;
    }
    auto object = std::make_unique<ReceiverBusObject>(service, std::move(actions));
    object->signalOn(instance.connection());
    path.serve(*object);
    return object;
}

/// A keyring that was locked at start is read again as soon as it is unlocked; nothing here
/// unlocks it. Watches on `connection`, or on a connection of its own when none is given.
std::unique_ptr<SecretServiceUnlockWatcher> watchKeyringUnlock(
    ReceiverPlatform& platform, const std::shared_ptr<ReceiverService>& service,
    std::optional<QDBusConnection> connection = std::nullopt) {
    if (!platform.keepsSecretsInKeyring()) {
        return nullptr;
    }
    QString problem;
    if (!connection) {
        connection = SessionBus::connect(problem);
    }
    if (!connection) {
        return nullptr;
    }
    return std::make_unique<SecretServiceUnlockWatcher>(
        *connection, [weak = std::weak_ptr<ReceiverService>(service)] {
            if (auto receiver = weak.lock()) {
                receiver->secretStoreMayBeReadable();
            }
        });
}

/// The window program, for the bus's Activate and the status icon; a failure is only said.
void openWindow() {
    std::string problem;
    if (!WindowLauncher::openWindow(problem)) {
        ProgramStart::fail(problem);
    }
}

/// `--open-pairing-on-start`: false, after saying why, when no pairing window can open.
bool openPairingOnStart(ReceiverService& service) {
    if (!service.secretsReadable()) {
        std::cerr << BusControlCommand::keyringLockedMessage << std::endl;
    }
    // A receiver that could not start has said why on standard output, and waits to be started
    // again; there is no window to open yet.
    if (service.status().kind == ReceiverStatus::Kind::failed) {
        return true;
    }
    if (!service.openPairingWindow()) {
        std::cerr << BusControlCommand::noPINMessage << std::endl;
        return false;
    }
    return true;
}

/// Offers the bus object, the status icon and the notifications again, and watches for the
/// keyring's unlock, on each new connection after a restart of the bus.
void followBusRestarts(ReceiverNameClaim& instance, ReceiverBusObject* busObject,
                       std::unique_ptr<StatusNotifierIcon>& statusIcon,
                       const std::function<std::unique_ptr<StatusNotifierIcon>()>& makeStatusIcon,
                       NotificationPublication* notifications,
                       const std::function<void(QDBusConnection)>& renewUnlockWatch) {
    instance.keepClaimed([busObject, &statusIcon, makeStatusIcon, notifications,
                          renewUnlockWatch](QDBusConnection connection) {
        if (busObject != nullptr) {
            busObject->signalOn(connection);
        }
        renewUnlockWatch(connection);
        if (statusIcon) {
            statusIcon = makeStatusIcon();
        }
        if (notifications != nullptr) {
            notifications->followBus(connection);
        }
    });
}

/// The receiver once it holds its name: serves until a quit, then returns the exit status.
int serveUntilQuit(ReceiverNameClaim& instance, ReceiverPathRegistration& busPath,
                   ReceiverPlatform& platform, const ReceiverOptions& options) {
    auto service = platform.makeService(options);
    ServiceEventPrinter printer(*service, std::cout, options.verbose);
    printer.printCurrentState();
    service->addObserver(printer);
    ServiceDiagnostics diagnostics(*service);
    service->addObserver(diagnostics);
    ConnectionPageRelease pageRelease;
    service->addObserver(pageRelease);
    // Quitting, by a signal, over the bus or from the status icon, releases every held button
    // and closes the sessions and the listener before the process ends.
    const auto quit = [&] {
        service->removeObserver(printer);
        service->removeObserver(diagnostics);
        service->removeObserver(pageRelease);
        service->shutDown();
        QCoreApplication::quit();
    };
    const auto busObject = publishOnBus(instance, busPath, *service,
                                        {openWindow, quit, platform.keepsSecretsInKeyring()});
    auto unlockWatcher = watchKeyringUnlock(platform, service);
    // The unlock watcher's connection ends with its bus: the new bus is watched, and the keyring
    // read again in case it was unlocked while no bus could say so.
    const auto renewUnlockWatch = [&](QDBusConnection connection) {
        unlockWatcher = watchKeyringUnlock(platform, service, std::move(connection));
        if (unlockWatcher) {
            service->secretStoreMayBeReadable();
        }
    };

    TerminationSignalWatcher terminationSignals(quit);
    if (!terminationSignals.isWatching()) {
        return ProgramStart::fail(ProgramStart::signalsNotWatchedMessage);
    }
    // The icon's Quit has answered the menu's call by then; the loop still sends that answer.
    const auto quitSoon = [&] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), quit, Qt::QueuedConnection);
    };
    const auto makeStatusIcon = [&] {
        return publishStatusIcon(instance, *service, openWindow, quitSoon);
    };
    auto statusIcon = options.statusIcon ? makeStatusIcon() : nullptr;
    const auto notifications = publishNotifications(instance, *service, platform, options);
    followBusRestarts(instance, busObject.get(), statusIcon, makeStatusIcon, notifications.get(),
                      renewUnlockWatch);
    service->start();
    if (options.openPairingOnStart && !openPairingOnStart(*service)) {
        return ExitStatus::failure;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { StartupPageRelease::release(); }, Qt::QueuedConnection);
    const int result = QCoreApplication::exec();
    service->removeObserver(printer);
    service->removeObserver(diagnostics);
    service->removeObserver(pageRelease);
    return result;
}

}  // namespace

int HeadlessReceiver::run(int argc, char** argv, const ReceiverOptions& options) {
    SessionBusAddress::forgetServerGuid();  // before any thread or connection reads it
    // libxcb writes to the X server's socket without MSG_NOSIGNAL: a request sent just after the
    // server went away raised SIGPIPE and ended the receiver without a word (seen about once in
    // a hundred X restarts). A lost display is noticed and reported by the pointer backend.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);
    // Claimed before anything else, so a second receiver touches neither the stores nor the
    // network.
    ReceiverPathRegistration busPath;
    auto instance = ReceiverNameClaim::claim(busPath);
    if (instance.outcome() == ReceiverNameClaim::Outcome::alreadyRunning) {
        std::cerr << "Nimbletrace Receiver is already running." << std::endl;
        return ExitStatus::failure;
    }
    std::string errorText;
    auto platform = ReceiverPlatform::make(options, errorText);
    if (!platform) {
        std::cerr << errorText << std::endl;
        return ExitStatus::failure;
    }
    std::cout << pointerLine(platform->pointerDecision()) << std::endl;
    return serveUntilQuit(instance, busPath, *platform, options);
}

}  // namespace nimbletrace
