// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Runs the window's "Unlock keyring" request (KeyringUnlocker) once on the session bus, for the
// locked-keyring test, which watches the bus for the Secret Service's Unlock. Prints
// "unlocked", "not unlocked" or the request's error; exit status 0 once the request ended.
#include <QCoreApplication>
#include <QTimer>
#include <iostream>

#include "app/window/KeyringUnlocker.hpp"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    nimbletrace::KeyringUnlocker unlocker;
    int status = 1;
    QObject::connect(&unlocker, &nimbletrace::KeyringUnlocker::finished, [&](bool unlocked) {
        std::cout << (unlocker.errorMessage().isEmpty() ? (unlocked ? "unlocked" : "not unlocked")
                                                        : unlocker.errorMessage().toStdString())
                  << std::endl;
        status = 0;
        QCoreApplication::quit();
    });
    // A prompt nobody answers (no display for it) ends the request here instead.
    QTimer::singleShot(10000, &application, [] { QCoreApplication::quit(); });
    QTimer::singleShot(0, &unlocker, &nimbletrace::KeyringUnlocker::unlock);
    QCoreApplication::exec();
    return status;
}
