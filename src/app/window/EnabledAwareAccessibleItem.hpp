// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QAccessibleInterface>
#include <QPointer>
#include <QQuickItem>

namespace nimbletrace {

/// The accessible side of a Qt Quick button or switch that tells assistive technologies the
/// truth about its being enabled. Qt 6.4 reports every Qt Quick item enabled and sensitive
/// (QAccessibleQuickItem::state() never sets `disabled`), so a screen reader offered a greyed
/// "Forget all devices" as a button to press, and its press action ran all the same. This
/// interface wraps the one Qt Quick makes and changes only that: a disabled control is
/// neither sensitive nor focusable, and offers and runs no action. Everything else, the
/// tree's shape included, stays Qt's.
class EnabledAwareAccessibleItem : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    /// Puts the wrapper in front of Qt Quick's own interfaces; once, before the window shows.
    static void install();

    EnabledAwareAccessibleItem(QQuickItem* item, QAccessibleInterface* inner);
    ~EnabledAwareAccessibleItem() override;

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    QString localizedActionDescription(const QString& name) const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

  private:
    bool isEnabled() const;
    QAccessibleActionInterface* innerActions() const;

    QPointer<QQuickItem> item_;
    QAccessibleInterface* inner_;
    QAccessible::Id innerID_;
};

}  // namespace nimbletrace
