// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QLoggingCategory>

// The developers' diagnostics by area, on standard error: off by default (only warnings
// pass), on with QT_LOGGING_RULES ("nimbletrace.portal.debug=true", "nimbletrace.*.debug=true")
// or --verbose. The event lines people and scripts read are written apart from these and stay
// as they are. Never a PIN, key or token in a diagnostic.
namespace nimbletrace {

Q_DECLARE_LOGGING_CATEGORY(transportLog)  // nimbletrace.transport: listeners and sessions
Q_DECLARE_LOGGING_CATEGORY(pointerLog)    // nimbletrace.pointer: backends and permission
Q_DECLARE_LOGGING_CATEGORY(portalLog)     // nimbletrace.portal: the remote desktop portal
Q_DECLARE_LOGGING_CATEGORY(storeLog)      // nimbletrace.store: secrets and preferences
Q_DECLARE_LOGGING_CATEGORY(busLog)        // nimbletrace.bus: the control interface

/// What --verbose turns on: every area's diagnostics. QT_LOGGING_RULES still overrides it.
void enableAllDiagnostics();

}  // namespace nimbletrace
