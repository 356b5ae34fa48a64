// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/EnabledAwareAccessibleItem.hpp"

namespace nimbletrace {
namespace {

// Set while Qt Quick makes the interface that the wrapper wraps, so that the factory stands
// aside for that one query.
bool makingInnerInterface = false;

QAccessibleInterface* wrapControls(const QString& /*className*/, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    // QQuickAbstractButton: every button and switch of Qt Quick Controls.
    if (makingInnerInterface || item == nullptr || !object->inherits("QQuickAbstractButton")) {
        return nullptr;
    }
    makingInnerInterface = true;
    // Qt's own interface, kept in Qt's cache under its own id; the wrapper then takes the
    // object's place there, so every later query of the object answers the wrapper.
    QAccessibleInterface* inner = QAccessible::queryAccessibleInterface(object);
    makingInnerInterface = false;
    return inner != nullptr ? new EnabledAwareAccessibleItem(item, inner) : nullptr;
}

}  // namespace

void EnabledAwareAccessibleItem::install() {
    // Factories installed last are asked first.
    QAccessible::installFactory(wrapControls);
}

EnabledAwareAccessibleItem::EnabledAwareAccessibleItem(QQuickItem* item,
                                                       QAccessibleInterface* inner)
    : item_(item), inner_(inner), innerID_(QAccessible::uniqueId(inner)) {}

EnabledAwareAccessibleItem::~EnabledAwareAccessibleItem() {
    QAccessible::deleteAccessibleInterface(innerID_);
}

bool EnabledAwareAccessibleItem::isEnabled() const {
    return item_ && item_->isEnabled();
}

QAccessibleActionInterface* EnabledAwareAccessibleItem::innerActions() const {
    return inner_->actionInterface();
}

bool EnabledAwareAccessibleItem::isValid() const {
    return item_ && inner_->isValid();
}
QObject* EnabledAwareAccessibleItem::object() const {
    return inner_->object();
}
QWindow* EnabledAwareAccessibleItem::window() const {
    return inner_->window();
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> EnabledAwareAccessibleItem::relations(
    QAccessible::Relation match) const {
    return inner_->relations(match);
}

QAccessibleInterface* EnabledAwareAccessibleItem::focusChild() const {
    return inner_->focusChild();
}
QAccessibleInterface* EnabledAwareAccessibleItem::childAt(int x, int y) const {
    return inner_->childAt(x, y);
}
QAccessibleInterface* EnabledAwareAccessibleItem::parent() const {
    return inner_->parent();
}
QAccessibleInterface* EnabledAwareAccessibleItem::child(int index) const {
    return inner_->child(index);
}
int EnabledAwareAccessibleItem::childCount() const {
    return inner_->childCount();
}
int EnabledAwareAccessibleItem::indexOfChild(const QAccessibleInterface* child) const {
    return inner_->indexOfChild(child);
}
QString EnabledAwareAccessibleItem::text(QAccessible::Text type) const {
    return inner_->text(type);
}
void EnabledAwareAccessibleItem::setText(QAccessible::Text type, const QString& text) {
    inner_->setText(type, text);
}
QRect EnabledAwareAccessibleItem::rect() const {
    return inner_->rect();
}
QAccessible::Role EnabledAwareAccessibleItem::role() const {
    return inner_->role();
}

QAccessible::State EnabledAwareAccessibleItem::state() const {
    auto state = inner_->state();
    if (!isEnabled()) {
        state.disabled = true;
        state.focusable = false;
    }
    return state;
}

void* EnabledAwareAccessibleItem::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface) {
        return innerActions() != nullptr ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    return inner_->interface_cast(type);
}

QStringList EnabledAwareAccessibleItem::actionNames() const {
    return isEnabled() ? innerActions()->actionNames() : QStringList();
}

QString EnabledAwareAccessibleItem::localizedActionDescription(const QString& name) const {
    return innerActions()->localizedActionDescription(name);
}

void EnabledAwareAccessibleItem::doAction(const QString& name) {
    if (isEnabled()) {
        innerActions()->doAction(name);
    }
}

QStringList EnabledAwareAccessibleItem::keyBindingsForAction(const QString& name) const {
    return innerActions()->keyBindingsForAction(name);
}

}  // namespace nimbletrace
