// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ConnectionPageRelease.hpp"

#include "app/StartupPageRelease.hpp"

#include <chrono>

namespace nimbletrace {

namespace {

// After the work of a resume that follows its handshake (the stored record's update, the
// pointer's permission, the first messages); several controllers that connect together share
// one release. The moves after it map the pages they run again, once.
constexpr std::chrono::seconds releaseDelay{2};

}  // namespace

ConnectionPageRelease::ConnectionPageRelease() {
    delay_.setSingleShot(true);
    delay_.setInterval(releaseDelay);
    QObject::connect(&delay_, &QTimer::timeout, [] { StartupPageRelease::release(); });
}

void ConnectionPageRelease::receiverServiceDidChange(Property) {}

void ConnectionPageRelease::receiverServiceSessionDidAuthenticate(const std::string&, double) {
    delay_.start();
}

}  // namespace nimbletrace
