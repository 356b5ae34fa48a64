// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/ApplicationIcon.hpp"

#include "core/ApplicationIdentifier.hpp"

namespace nimbletrace {

QIcon ApplicationIcon::load() {
    const auto name = QString::fromLatin1(applicationIdentifier.data(),
                                          static_cast<qsizetype>(applicationIdentifier.size()));
    return QIcon::fromTheme(name, QIcon(QStringLiteral(":/icons/application.svg")));
}

}  // namespace nimbletrace
