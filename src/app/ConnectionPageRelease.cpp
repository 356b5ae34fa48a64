// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ConnectionPageRelease.hpp"

#include "app/StartupPageRelease.hpp"

#include <chrono>

namespace nimbletrace {

namespace {

// Long enough for the first moves after a resume, which run code of their own once (the
// pointer's first event, the first scroll), to have come; several controllers connecting at
// once share one release.
constexpr std::chrono::seconds releaseDelay{5};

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
