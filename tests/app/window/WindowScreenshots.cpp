// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Renders the window with a connected device, a second trusted device and the pairing window
// open, at 980 x 760 in light and dark appearance and at 760 x 620 (stacked panels), and
// writes the PNGs to the folder given as the only argument.
#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <iostream>

#include "WindowTestFixture.hpp"
#include "app/window/WindowTypes.hpp"

using namespace nimbletrace;

namespace {

struct Shot {
    const char* file;
    int width;
    int height;
    bool dark;
};

constexpr Shot shots[] = {
    {"window-980x760-light.png", 980, 760, false},
    {"window-980x760-dark.png", 980, 760, true},
    {"window-760x620-light.png", 760, 620, false},
};

void arrange(testing::WindowTestFixture& fixture) {
    fixture.reset(true, true);
    fixture.pairDevice(QStringLiteral("Work iPhone"),
                       QStringLiteral("0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04"));
    fixture.endSession(QStringLiteral("0b6a2f44-1c7e-4e59-8d3a-5f2e7c9b1a04"));
    fixture.advance(3 * 3600);
    fixture.pairDevice(QStringLiteral("Studio iPad"),
                       QStringLiteral("6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d"));
    fixture.sendInput(QStringLiteral("6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d"));
    fixture.service().openPairingWindow();
    fixture.advance(5.4);  // within the session's 10-second watchdog
}

bool render(QQuickView& view, testing::WindowTestFixture& fixture, const Shot& shot,
            const QDir& folder) {
    fixture.setDark(shot.dark);
    view.resize(shot.width, shot.height);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        std::cerr << "the window was not exposed\n";
        return false;
    }
    QTest::qWait(300);  // lets layouts settle and images load
    const auto image = view.grabWindow();
    const auto path = folder.filePath(QString::fromLatin1(shot.file));
    if (image.width() != shot.width || image.height() != shot.height || !image.save(path)) {
        std::cerr << "could not write " << path.toStdString() << "\n";
        return false;
    }
    std::cout << path.toStdString() << "\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: window_screenshots FOLDER\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::cerr << "cannot create " << argv[1] << "\n";
        return 1;
    }
    testing::WindowTestFixture fixture;
    fixture.setPermissionGranted(true);
    registerWindowTypes(fixture.palette());
    arrange(fixture);

    QQuickView view;
    addWindowImportPath(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties(
        {{QStringLiteral("receiver"), QVariant::fromValue(fixture.receiver())}});
    view.setSource(QUrl(QStringLiteral("qrc:/Nimbletrace/Window/ContentView.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors()) {
            std::cerr << error.toString().toStdString() << "\n";
        }
        return 1;
    }
    for (const auto& shot : shots) {
        if (!render(view, fixture, shot, folder)) {
            return 1;
        }
    }
    return 0;
}
