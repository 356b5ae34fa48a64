// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/WindowStartup.hpp"

#include <QDateTime>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <memory>

#include "adapters/dbus/SessionBus.hpp"
#include "app/DisplayReachability.hpp"
#include "app/ExitStatus.hpp"
#include "app/ProgramStart.hpp"
#include "app/ReceiverStarter.hpp"
#include "app/StoredConnectionPIN.hpp"
#include "app/TerminationSignalWatcher.hpp"
#include "app/WindowHandover.hpp"
#include "app/window/ApplicationIcon.hpp"
#include "app/window/DesktopApplicationService.hpp"
#include "app/window/DesktopColorScheme.hpp"
#include "app/window/EnabledAwareAccessibleItem.hpp"
#include "app/window/ReceiverBridge.hpp"
#include "app/window/WindowPalette.hpp"
#include "app/window/WindowReceiverLink.hpp"
#include "app/window/WindowTypes.hpp"
#include "core/ApplicationIdentifier.hpp"

namespace nimbletrace {
namespace {

// Opens the window as a client of a background receiver reached over the session bus. The start
// checks the display, connects to the bus, claims the window's own name, makes sure a receiver
// runs and asks for its values; the views are built only in the callback that delivers them. Until
// then the window pointer is null, and a request to raise it is remembered in a flag. Failures
// before the event loop return an exit status, while those inside the callback end the loop with
// one.
int fail(const std::string& message) {
    return ProgramStart::fail(message);
}

int fail(const QString& message) {
    return ProgramStart::fail(message.toStdString());
}

/// One line and exit 1 when the window has nowhere to go, before Qt would abort.
bool displayAnswers() {
    std::string display;
    switch (DisplayReachability::check(display)) {
        case DisplayReachability::Verdict::reachable:
            return true;
        case DisplayReachability::Verdict::noDisplay:
            ProgramStart::fail(WindowHandover::noDisplayMessage);
            return false;
        case DisplayReachability::Verdict::unreachable:
            fail("cannot open the window: the display " + display + " does not answer.");
            return false;
    }
    // Reached only by a value outside the enumerators, which counts as no display.
    return false;
}

void bringToFront(QQuickWindow* window) {
    window->show();
    window->raise();
    window->requestActivate();
}

// Keeps the milliseconds as a fraction: 1500 ms gives 1.5.
double wallClockSeconds() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// Skips the program's name, so an argc of 3 gives two strings. argc must be at least 1, or the
// range would begin past its end.
std::vector<std::string> startArguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

/// The window over the receiver's values, once they are in: the bridge, the palette and
/// the views.
class LoadedWindow {
  public:
    // Both arguments are kept by reference and must outlive this object. The PIN is not read here:
    // the bridge gets a function that reads it on demand.
    LoadedWindow(ReceiverClient& client, StoredConnectionPIN& storedPIN)
        : bridge_(client, wallClockSeconds, [&storedPIN] { return storedPIN.read(); }) {
        palette_.setDark(colorScheme_.prefersDark());
        QObject::connect(&colorScheme_, &DesktopColorScheme::prefersDarkChanged, &palette_,
                         &WindowPalette::setDark);
        // The types, the import path and the initial properties must all be in place before
        // load(), which resolves the imports and creates the root object.
        registerWindowTypes(palette_);
        EnabledAwareAccessibleItem::install();
        addWindowImportPath(engine_);
        engine_.setInitialProperties({{QStringLiteral("receiver"), QVariant::fromValue(&bridge_)}});
        engine_.load(mainWindowUrl());
    }

    /// Nothing when the views could not be loaded.
    QQuickWindow* window() const {
        // Null both when loading failed and when the root object is not a window, so the caller
        // needs a single test.
        const auto roots = engine_.rootObjects();
        return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    }

  private:
    ReceiverBridge bridge_;
    WindowPalette palette_;
    DesktopColorScheme colorScheme_;
    // Declared last so that it is destroyed first: the views go while the bridge and palette they
    // use still exist.
    QQmlApplicationEngine engine_;
};

}  // namespace

int WindowStartup::run(int argc, char** argv, const ReceiverOptions& options) {
    if (!displayAnswers()) {
        return ExitStatus::failure;
    }
    // Made only after the display check, because Qt ends the process itself when it cannot open a
    // display.
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Nimbletrace Receiver"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(
        applicationIdentifier.data(), static_cast<qsizetype>(applicationIdentifier.size())));
    QGuiApplication::setWindowIcon(ApplicationIcon::load());
    QString problem;
    const auto connection = SessionBus::connect(problem);
    if (!connection) {
        return fail(QStringLiteral("the window shows the receiver over the D-Bus session bus, "
                                   "and there is %1.")
                        .arg(problem));
    }

    // Claimed first, so a second start raises this window instead of making another.
    QQuickWindow* window = nullptr;
    // Set when another start asks for this window before the receiver's values have arrived; the
    // load callback then raises the window.
    bool raiseWhenLoaded = false;
    DesktopApplicationService desktopApplication(*connection, [&] {
        if (window) {
            bringToFront(window);
        } else {
            raiseWhenLoaded = true;
        }
    });
    switch (desktopApplication.claim(problem)) {
        case DesktopApplicationService::Claim::alreadyRunning:
            if (!desktopApplication.activateRunning(problem)) {
                return fail(QStringLiteral("a window is open already, but it does not answer: %1")
                                .arg(problem));
            }
            // Success, because the window asked for is now shown by the process that already had
            // it.
            return ExitStatus::success;
        case DesktopApplicationService::Claim::failed:
            return fail(
                QStringLiteral("the window cannot claim its name on the bus: %1").arg(problem));
        case DesktopApplicationService::Claim::claimed:
            break;
    }

    // Comes after the claim, so a second window start has already left and does not try to start a
    // receiver too.
    if (!ReceiverStarter(*connection, startArguments(argc, argv)).ensureRunning(problem)) {
        return fail(QStringLiteral("could not start the background receiver: %1.").arg(problem));
    }
    WindowReceiverLink client(*connection);
    // The receiver's going (a quit from anywhere) takes the window with it.
    QObject::connect(&client, &ReceiverClient::receiverGone, &application, &QGuiApplication::quit);
    StoredConnectionPIN storedPIN(options.secretStore);
    // Declared after the client and the stored PIN, so it is destroyed before them; its bridge
    // refers to both.
    std::unique_ptr<LoadedWindow> loaded;
    // The window appears once the receiver's values are in; nothing waits for them.
    client.load([&](const QString& loadProblem) {
        if (!loadProblem.isEmpty()) {
            fail(QStringLiteral("the background receiver does not answer: %1").arg(loadProblem));
            // The status returned by fail() cannot leave run() from inside this callback, so the
            // loop is ended with it instead.
            QGuiApplication::exit(ExitStatus::failure);
            return;
        }
        loaded = std::make_unique<LoadedWindow>(client, storedPIN);
        // From here on, raise requests from the bus act on the window directly instead of setting
        // the flag.
        window = loaded->window();
        if (window == nullptr) {
            ProgramStart::fail("the window could not be loaded.");
            QGuiApplication::exit(ExitStatus::failure);
        } else if (raiseWhenLoaded) {
            bringToFront(window);
        }
    });

    // Quitting through the loop lets run() return and the locals be destroyed, which a signal's
    // default action would skip.
    TerminationSignalWatcher terminationSignals([] { QGuiApplication::quit(); });
    if (!terminationSignals.isWatching()) {
        return ProgramStart::fail(ProgramStart::signalsNotWatchedMessage);
    }
    return QGuiApplication::exec();
}

}  // namespace nimbletrace
