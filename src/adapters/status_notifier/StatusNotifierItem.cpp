// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/status_notifier/StatusNotifierItem.hpp"

#include "adapters/status_notifier/SameUserGate.hpp"

namespace nimbletrace {

StatusNotifierItem::StatusNotifierItem(std::function<void()> activate, QString menuPath,
                                       QString iconThemePath)
    : activate_(std::move(activate)),
      menuPath_(std::move(menuPath)),
      iconThemePath_(std::move(iconThemePath)) {}

void StatusNotifierItem::show(const StatusIconAppearance& appearance) {
    const auto before = appearance_;
    const auto toolTipBefore = toolTip();
    const auto statusBefore = status();
    appearance_ = appearance;
    if (appearance.headline != before.headline) {
        Q_EMIT NewTitle();
    }
    if (appearance.iconName != before.iconName) {
        Q_EMIT NewIcon();
    }
    if (!(toolTip() == toolTipBefore)) {
        Q_EMIT NewToolTip();
    }
    if (status() != statusBefore) {
        Q_EMIT NewStatus(status());
    }
}

QString StatusNotifierItem::title() const {
    if (appearance_.headline.isEmpty()) {
        return QString::fromLatin1(applicationName);
    }
    return QString::fromLatin1(applicationName) + QStringLiteral(": ") + appearance_.headline;
}

QString StatusNotifierItem::status() const {
    return appearance_.needsAttention ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
}

QString StatusNotifierItem::attentionIconName() const {
    return QString::fromLatin1(StatusIconAppearance::attentionIcon);
}

StatusNotifierToolTip StatusNotifierItem::toolTip() const {
    // The headline, and on a line of its own the name phones list or why they find none.
    auto description = appearance_.headline;
    if (!appearance_.discovery.isEmpty()) {
        description += u'\n' + appearance_.discovery;
    }
    return {appearance_.iconName, {}, QString::fromLatin1(applicationName), description};
}

void StatusNotifierItem::Activate(int, int) {
    SameUserGate::admit(*this, *this, activate_);
}

void StatusNotifierItem::SecondaryActivate(int, int) {}

// The menu is exported, so a host shows it itself and has no reason to ask for one.
void StatusNotifierItem::ContextMenu(int, int) {}

void StatusNotifierItem::Scroll(int, const QString&) {}

}  // namespace nimbletrace
