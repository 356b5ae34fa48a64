// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <QCoreApplication>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "adapters/dbus/ReceiverInstance.hpp"
#include "adapters/dbus/SecretServiceUnlockWatcher.hpp"
#include "adapters/dbus/SessionBus.hpp"
#include "adapters/qt/QtPreferences.hpp"
#include "app/BusControlCommand.hpp"
#include "app/BusPublication.hpp"
#include "app/ReceiverOptions.hpp"
#include "app/ReceiverPlatform.hpp"
#include "app/SecretMemoryProtection.hpp"
#include "app/ServiceEventPrinter.hpp"
#include "app/SetPINCommand.hpp"
#include "app/SetPortCommand.hpp"
#include "app/StatusIconPublication.hpp"
#include "app/TerminationSignalWatcher.hpp"
#include "app/WindowLauncher.hpp"
#include "app/WindowProgram.hpp"
#include "core/service/ReceiverService.hpp"

namespace {

using namespace nimbletrace;

// Returned when the arguments could not be parsed, so a script can tell a mistyped command from a
// receiver that failed to run.
constexpr int exitUsage = 2;
constexpr int exitFailure = 1;

int runSetPIN(int argc, char** argv, const ReceiverOptions& options) {
    QCoreApplication application(argc, argv);
    return SetPINCommand::run(options, std::cin, std::cout, std::cerr);
}

int runSetPort(const ReceiverOptions& options) {
    QtPreferences preferences;
    return SetPortCommand::run(preferences, options.portToSave, std::cout, std::cerr);
}

int runControl(int argc, char** argv, const ReceiverOptions& options) {
    QCoreApplication application(argc, argv);
    return BusControlCommand::run(options, std::cin, std::cout, std::cerr);
}

/// A keyring that was locked at start is read again as soon as it is unlocked; nothing here
/// unlocks it.
std::unique_ptr<SecretServiceUnlockWatcher> watchKeyringUnlock(
    ReceiverPlatform& platform, const std::shared_ptr<ReceiverService>& service) {
    QString problem;
    auto connection =
        platform.keepsSecretsInKeyring() ? SessionBus::connect(problem) : std::nullopt;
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

int runHeadless(int argc, char** argv, const ReceiverOptions& options) {
    QCoreApplication application(argc, argv);
    // Claimed before anything else, so a second receiver touches neither the stores nor the
    // network.
    ReceiverBusEndpoint busEndpoint;
    auto instance = ReceiverInstance::claim(busEndpoint);
    if (instance.outcome() == ReceiverInstance::Claim::alreadyRunning) {
        std::cerr << "Nimbletrace Receiver is already running." << std::endl;
        return exitFailure;
    }
    std::string errorText;
    auto platform = ReceiverPlatform::make(options, errorText);
    if (!platform) {
        std::cerr << errorText << std::endl;
        return exitFailure;
    }
    std::cout << pointerLine(platform->pointerDecision()) << std::endl;
    auto service = platform->makeService(options);
    ServiceEventPrinter printer(*service, std::cout, options.verbose);
    printer.printCurrentState();
    service->addObserver(printer);
    // Quitting, by a signal, over the bus or from the status icon, releases every held button
    // and closes the sessions and the listener before the process ends.
    const auto quit = [&] {
        service->removeObserver(printer);
        service->shutDown();
        QCoreApplication::quit();
    };
    const auto openWindow = [] {
        std::string problem;
        if (!WindowLauncher::openWindow(problem)) {
            std::cerr << "nimbletrace-receiver: " << problem << std::endl;
        }
    };
    const auto busObject = publishOnBus(instance, busEndpoint, *service,
                                        {openWindow, quit, platform->keepsSecretsInKeyring()});
    const auto unlockWatcher = watchKeyringUnlock(*platform, service);

    TerminationSignalWatcher terminationSignals(quit);
    if (!terminationSignals.isWatching()) {
        std::cerr << "Could not watch for SIGINT and SIGTERM." << std::endl;
        return exitFailure;
    }
    // The icon's Quit has answered the menu's call by then; the loop still sends that answer.
    const auto quitSoon = [&] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), quit, Qt::QueuedConnection);
    };
    auto statusIcon =
        options.statusIcon ? publishStatusIcon(instance, *service, openWindow, quitSoon) : nullptr;
    // After a restart of the bus, the objects are offered on the new connection.
    instance.keepClaimed([&](QDBusConnection connection) {
        if (busObject) {
            busObject->signalOn(connection);
        }
        if (statusIcon) {
            statusIcon = publishStatusIcon(instance, *service, openWindow, quitSoon);
        }
    });
    service->start();
    // A receiver that could not start has said why on standard output, and waits to be started
    // again; there is no window to open yet.
    const bool started = service->status().kind != ReceiverStatus::Kind::failed;
    if (options.openPairing && !service->secretsReadable()) {
        std::cerr << BusControlCommand::keyringLockedMessage << std::endl;
    }
    if (options.openPairing && started && !service->openPairingWindow()) {
        std::cerr << "No valid Connection PIN is stored. Set one with --set-pin first."
                  << std::endl;
        return exitFailure;
    }
    const int result = QCoreApplication::exec();
    service->removeObserver(printer);
    return result;
}

// Looks at the environment only and opens no display. An empty value counts as unset: DISPLAY=""
// with WAYLAND_DISPLAY="wayland-0" gives true, both empty gives false.
bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    SecretMemoryProtection::apply();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const auto parsed = ReceiverOptions::parse(arguments);
    if (!parsed.options) {
        std::cerr << "nimbletrace-receiver: " << parsed.error << '\n'
                  << ReceiverOptions::helpHint << std::endl;
        return exitUsage;
    }
    const auto& options = *parsed.options;
    switch (options.mode) {
        case ReceiverOptions::Mode::help:
            std::cout << ReceiverOptions::usage();
            return 0;
        case ReceiverOptions::Mode::version:
            std::cout << ReceiverOptions::versionLine() << std::endl;
            return 0;
        case ReceiverOptions::Mode::setPIN:
            return runSetPIN(argc, argv, options);
        case ReceiverOptions::Mode::setPort:
            return runSetPort(options);
        case ReceiverOptions::Mode::control:
            return runControl(argc, argv, options);
        case ReceiverOptions::Mode::headless:
            return runHeadless(argc, argv, options);
        case ReceiverOptions::Mode::window:
            if (!hasDisplay()) {
                std::cerr << "nimbletrace-receiver: " << WindowProgram::noDisplayMessage
                          << std::endl;
                return exitFailure;
            }
            return WindowProgram::run(argv);
    }
    return exitUsage;
}
