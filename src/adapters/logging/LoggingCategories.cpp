// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/logging/LoggingCategories.hpp"

namespace nimbletrace {

Q_LOGGING_CATEGORY(transportLog, "nimbletrace.transport", QtWarningMsg)
Q_LOGGING_CATEGORY(pointerLog, "nimbletrace.pointer", QtWarningMsg)
Q_LOGGING_CATEGORY(portalLog, "nimbletrace.portal", QtWarningMsg)
Q_LOGGING_CATEGORY(storeLog, "nimbletrace.store", QtWarningMsg)
Q_LOGGING_CATEGORY(busLog, "nimbletrace.bus", QtWarningMsg)

void enableAllDiagnostics() {
    // Rules set here come before QT_LOGGING_RULES, which can still turn an area off.
    QLoggingCategory::setFilterRules(QStringLiteral("nimbletrace.*.debug=true"));
}

}  // namespace nimbletrace
