// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/WindowApplication.hpp"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <iostream>

#include "adapters/dbus/ReceiverInstance.hpp"
#include "app/BusPublication.hpp"
#include "app/ReceiverPlatform.hpp"
#include "app/TerminationSignalWatcher.hpp"
#include "app/window/DesktopColorScheme.hpp"
#include "app/window/ReceiverBridge.hpp"
#include "app/window/WindowPalette.hpp"
#include "app/window/WindowTypes.hpp"
#include "core/service/ReceiverService.hpp"

namespace nimbletrace {
namespace {

// Runs the receiver service and its QML window in one process. The start claims the bus name,
// builds the platform and its service, wraps the service in a bridge that the views receive as
// "receiver", and then publishes the service on the bus. A start that finds another receiver
// running asks that one to show its window and leaves. Quitting the event loop, by signal or
// otherwise, leads to the service's shutdown.
constexpr int exitFailure = 1;

/// A second start shows the running receiver's window instead of starting another receiver.
int activateRunningReceiver(const ReceiverInstance& instance) {
    QString problem;
    if (!instance.activateRunning(problem)) {
        std::cerr << "Nimbletrace Receiver is already running, but its window could not be shown: "
                  << problem.toStdString() << std::endl;
        return exitFailure;
    }
    return 0;
}

// show() comes first because a hidden window can be neither raised nor activated.
void bringToFront(QQuickWindow* window) {
    window->show();
    window->raise();
    window->requestActivate();
}

}  // namespace

// The locals depend on their order: they are destroyed in reverse, so the engine and its views go
// before the palette, bridge, service and platform they use, and the application object goes last.
int WindowApplication::run(int argc, char** argv, const ReceiverOptions& options) {
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Nimbletrace Receiver"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.nimbletrace.receiver"));
    // Claimed before anything else, so a second start touches neither the stores nor the
    // network.
    ReceiverBusEndpoint busEndpoint;
    const auto instance = ReceiverInstance::claim(busEndpoint);
    // Only alreadyRunning ends the start here; every other outcome goes on with a receiver in this
    // process.
    if (instance.outcome() == ReceiverInstance::Claim::alreadyRunning) {
        return activateRunningReceiver(instance);
    }

    std::string errorText;
    auto platform = ReceiverPlatform::make(options, errorText);
    if (!platform) {
        std::cerr << errorText << std::endl;
        return exitFailure;
    }
    auto service = platform->makeService(options);
    ReceiverBridge bridge(*service, platform->scheduler(), platform->keepsSecretsInKeyring());

    WindowPalette palette;
    DesktopColorScheme colorScheme;
    // The signal reports later changes only, so the current scheme has to be read once by hand.
    palette.setDark(colorScheme.prefersDark());
    QObject::connect(&colorScheme, &DesktopColorScheme::prefersDarkChanged, &palette,
                     &WindowPalette::setDark);
    registerWindowTypes(palette);

    QQmlApplicationEngine engine;
    addWindowImportPath(engine);
    // Must precede load(): initial properties are given to the root object as it is created.
    engine.setInitialProperties({{QStringLiteral("receiver"), QVariant::fromValue(&bridge)}});
    engine.load(mainWindowUrl());
    // load() returns no result; an empty list of root objects is how its failure shows.
    if (engine.rootObjects().isEmpty()) {
        std::cerr << "nimbletrace-receiver: the window could not be loaded." << std::endl;
        return exitFailure;
    }

    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    const auto busObject =
        publishOnBus(instance, busEndpoint, *service, [window] { bringToFront(window); });

    TerminationSignalWatcher terminationSignals([] { QGuiApplication::quit(); });
    if (!terminationSignals.isWatching()) {
        std::cerr << "Could not watch for SIGINT and SIGTERM." << std::endl;
        return exitFailure;
    }
    const int result = QGuiApplication::exec();
    // Runs after the event loop has ended but while the bridge, views and bus object still exist.
    service->shutDown();
    return result;
}

}  // namespace nimbletrace
