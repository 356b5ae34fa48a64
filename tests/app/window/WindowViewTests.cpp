// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Qt Quick Test runner for the window's views: each tst_*.qml beside this file runs against
// the context property `fixture`, a receiver service on fake ports.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "WindowTestFixture.hpp"
#include "app/window/WindowTypes.hpp"

class WindowViewTestSetup : public QObject {
    Q_OBJECT

  public Q_SLOTS:
    void applicationAvailable() {
        fixture_ = std::make_unique<nimbletrace::testing::WindowTestFixture>();
        nimbletrace::registerWindowTypes(fixture_->palette());
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        nimbletrace::addWindowImportPath(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), fixture_.get());
    }
    void cleanupTestCase() { fixture_.reset(); }

  private:
    std::unique_ptr<nimbletrace::testing::WindowTestFixture> fixture_;
};

QUICK_TEST_MAIN_WITH_SETUP(window_views, WindowViewTestSetup)

#include "WindowViewTests.moc"
