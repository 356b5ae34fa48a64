// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/WindowPalette.hpp"

namespace nimbletrace {

void WindowPalette::setDark(bool dark) {
    if (dark == isDark_) {
        return;
    }
    isDark_ = dark;
    Q_EMIT appearanceChanged();
}

}  // namespace nimbletrace
