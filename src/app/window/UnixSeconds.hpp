// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QtGlobal>

namespace nimbletrace {

/// A time of the bus (Unix milliseconds) as the views take it: Unix seconds, as QML's own
/// clock is read in the window.
inline double unixSeconds(qint64 unixMilliseconds) {
    constexpr double millisecondsPerSecond = 1000.0;
    return static_cast<double>(unixMilliseconds) / millisecondsPerSecond;
}

}  // namespace nimbletrace
