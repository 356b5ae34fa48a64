// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Renders the window and writes the PNGs to the folder given as the first argument. Without a
// second argument: with a connected device, a second trusted device and the pairing window
// open, at 980 x 760 in light and dark appearance and at 760 x 620 (stacked panels); and
// with four devices and the permission panel at the first size on a 1280 x 800 screen.
// With the second argument "dialogs" (run with QT_SCALE_FACTOR=2): both confirmation
// dialogs over a device with a 64-character name, light and dark, at the first size on a
// 1920 x 1200 screen. Both runs also take the PIN setup empty, after a mismatch and with a
// valid entry, at their scale.
#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "WindowTestFixture.hpp"
#include "app/window/WindowSizing.hpp"
#include "app/window/WindowTypes.hpp"

using namespace nimbletrace;

namespace {

const QSize idealSize(980, 760);
const QString phoneA = QStringLiteral("6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d");
const QString phoneB = QStringLiteral("0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04");
const QString phoneC = QStringLiteral("5a1d7c3e-2b4f-4e8a-9c6d-1f3b5d7e9a2c");
const QString phoneD = QStringLiteral("9e2b4c6d-8f1a-4b3c-8d5e-7f9a1b3c5d7e");
const QString longName =
    QStringLiteral("Alexander’s iPhone 15 Pro Max in the blue case on kitchen tables");

struct Shot {
    const char* file;
    QSize size;
    bool dark;
    std::function<void(testing::WindowTestFixture&)> arrange;
    // Run on the loaded view, before the picture is taken: opens a dialog.
    std::function<void(QQuickItem&)> open;
};

void connectedWithPairingOpen(testing::WindowTestFixture& fixture) {
    fixture.setPermissionGranted(true);
    fixture.reset(true, true);
    fixture.reportAdvertised(QStringLiteral("Studio Desk"));
    fixture.pairDevice(QStringLiteral("Work iPhone"), phoneB);
    fixture.endSession(phoneB);
    fixture.advance(3 * 3600);
    fixture.pairDevice(QStringLiteral("Studio iPad"), phoneA);
    fixture.sendInput(phoneA);
    fixture.service().openPairingWindow();
    fixture.advance(5.4);  // within the session's 10-second watchdog
}

void fourDevicesWithoutPermission(testing::WindowTestFixture& fixture) {
    fixture.setPermissionGranted(false);
    fixture.reset(true, true);
    fixture.addMigratedDevice();
    const std::pair<QString, QString> devices[] = {
        {QStringLiteral("Work iPhone"), phoneB},
        {QStringLiteral("Alexander’s iPhone 15 Pro"), phoneC},
        {QStringLiteral("Kitchen iPad"), phoneD}};
    for (const auto& [name, id] : devices) {
        fixture.pairDevice(name, id);
        fixture.endSession(id);
        fixture.advance(26 * 3600);
    }
    fixture.resumeDevice(phoneC);
    fixture.reportAdvertisingUnavailable(
        QStringLiteral("no Avahi daemon answers on the system bus, so phones cannot find this "
                       "receiver (install or start avahi-daemon)"));
}

void deviceWithALongName(testing::WindowTestFixture& fixture) {
    fixture.setPermissionGranted(true);
    fixture.reset(true, true);
    fixture.pairDevice(QStringLiteral("Work iPhone"), phoneB);
    fixture.endSession(phoneB);
    fixture.advance(90);
    fixture.pairDevice(longName, phoneA);
    fixture.endSession(phoneA);
}

void openForgetOne(QQuickItem& content) {
    auto* panel = content.findChild<QObject*>(QStringLiteral("trustedDevicesPanel"));
    const auto* bridge = panel->property("receiver").value<ReceiverBridge*>();
    auto* devices = bridge->property("trustedDevices").value<TrustedDeviceListModel*>();
    const auto first = devices->index(0);
    panel->setProperty("pendingDeviceID", first.data(TrustedDeviceListModel::DeviceIDRole));
    panel->setProperty("pendingDeviceName", first.data(TrustedDeviceListModel::NameRole));
    panel->setProperty("confirmingRevocation", true);
}

void openForgetAll(QQuickItem& content) {
    content.setProperty("confirmingReset", true);
}

void noPIN(testing::WindowTestFixture& fixture) {
    fixture.setPermissionGranted(true);
    fixture.reset(false, true);
}

void typePINs(QQuickItem& content, const char* pin, const char* confirmation) {
    content.findChild<QObject*>(QStringLiteral("pinField"))->setProperty("text", pin);
    content.findChild<QObject*>(QStringLiteral("confirmationField"))
        ->setProperty("text", confirmation);
}

// The PIN setup with two entries that differ, after Save: the mismatch message.
void showMismatch(QQuickItem& content) {
    typePINs(content, "48201937", "48201938");
    QMetaObject::invokeMethod(content.findChild<QObject*>(QStringLiteral("savePINButton")),
                              "clicked");
}

void typeValidPIN(QQuickItem& content) {
    typePINs(content, "73914682", "73914682");
}

/// The first size of the window on a screen of `screen` device pixels at `scale`.
QSize firstSizeOn(QSize screen, int scale) {
    return WindowSizing::fitted(idealSize, screen / scale);
}

// The PIN setup empty, with a message and with a valid entry: Save keeps its place.
std::vector<Shot> pinEntryShots(QSize size, const char* const (&files)[3]) {
    return {
        {files[0], size, false, noPIN, {}},
        {files[1], size, false, noPIN, showMismatch},
        {files[2], size, false, noPIN, typeValidPIN},
    };
}

std::vector<Shot> windowShots() {
    auto shots = pinEntryShots(
        idealSize, {"pin-entry-empty.png", "pin-entry-mismatch.png", "pin-entry-valid.png"});
    const std::vector<Shot> windows = {
        {"window-980x760-light.png", idealSize, false, connectedWithPairingOpen, {}},
        {"window-980x760-dark.png", idealSize, true, connectedWithPairingOpen, {}},
        {"window-760x620-light.png", QSize(760, 620), false, connectedWithPairingOpen, {}},
        {"window-1280x800-four-devices-light.png",
         firstSizeOn(QSize(1280, 800), 1),
         false,
         fourDevicesWithoutPermission,
         {}},
        {"window-1280x800-four-devices-dark.png",
         firstSizeOn(QSize(1280, 800), 1),
         true,
         fourDevicesWithoutPermission,
         {}},
    };
    shots.insert(shots.end(), windows.begin(), windows.end());
    return shots;
}

std::vector<Shot> dialogShots() {
    const QSize size = firstSizeOn(QSize(1920, 1200), 2);
    auto shots = pinEntryShots(
        size, {"pin-entry-empty@2x.png", "pin-entry-mismatch@2x.png", "pin-entry-valid@2x.png"});
    const std::vector<Shot> dialogs = {
        {"dialog-forget-one-1920x1200@2x-light.png", size, false, deviceWithALongName,
         openForgetOne},
        {"dialog-forget-one-1920x1200@2x-dark.png", size, true, deviceWithALongName, openForgetOne},
        {"dialog-forget-all-1920x1200@2x-light.png", size, false, deviceWithALongName,
         openForgetAll},
        {"dialog-forget-all-1920x1200@2x-dark.png", size, true, deviceWithALongName, openForgetAll},
    };
    shots.insert(shots.end(), dialogs.begin(), dialogs.end());
    return shots;
}

// One engine for all views, as in the window: each shot loads the content view afresh.
bool render(QQmlEngine& engine, testing::WindowTestFixture& fixture, const Shot& shot,
            const QDir& folder) {
    shot.arrange(fixture);
    fixture.setDark(shot.dark);
    QQuickView view(&engine, nullptr);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties(
        {{QStringLiteral("receiver"), QVariant::fromValue(fixture.receiver())}});
    view.setSource(windowViewUrl(QStringLiteral("ContentView")));
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors()) {
            std::cerr << error.toString().toStdString() << "\n";
        }
        return false;
    }
    view.resize(shot.size);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        std::cerr << "the window was not exposed\n";
        return false;
    }
    if (shot.open) {
        shot.open(*view.rootObject());
    }
    QTest::qWait(400);  // lets layouts settle, images load and a dialog finish opening
    const auto image = view.grabWindow();
    const auto path = folder.filePath(QString::fromLatin1(shot.file));
    const QSize expected = shot.size * view.devicePixelRatio();
    if (image.size() != expected || !image.save(path)) {
        std::cerr << "could not write " << path.toStdString() << " (" << image.width() << "x"
                  << image.height() << ")\n";
        return false;
    }
    std::cout << path.toStdString() << "\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const bool dialogs = argc == 3 && QByteArray(argv[2]) == "dialogs";
    if (argc != 2 && !dialogs) {
        std::cerr << "usage: window_screenshots FOLDER [dialogs]\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::cerr << "cannot create " << argv[1] << "\n";
        return 1;
    }
    testing::WindowTestFixture fixture;
    registerWindowTypes(fixture.palette());
    QQmlEngine engine;
    addWindowImportPath(engine);
    for (const auto& shot : dialogs ? dialogShots() : windowShots()) {
        if (!render(engine, fixture, shot, folder)) {
            return 1;
        }
    }
    return 0;
}
