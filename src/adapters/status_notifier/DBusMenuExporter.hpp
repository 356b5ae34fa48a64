// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusContext>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "adapters/status_notifier/DBusMenuEvent.hpp"
#include "adapters/status_notifier/DBusMenuItemKeys.hpp"
#include "adapters/status_notifier/DBusMenuItemProperties.hpp"
#include "adapters/status_notifier/DBusMenuLayoutItem.hpp"

namespace nimbletrace {

/// A flat menu of labelled commands, exported as com.canonical.dbusmenu for the status icon's
/// host to draw. The items never change, so the layout keeps its first revision. A click runs
/// the item's command, for this user's own programs only. Main thread only.
class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

  public:
    static constexpr const char* objectPath = "/MenuBar";

    struct Command {
        QString label;
        std::function<void()> run;
    };

    /// The items get IDs 1, 2, … in order; the root is 0.
    explicit DBusMenuExporter(std::vector<Command> commands);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    // The wire types are spelt out in full here: Qt D-Bus finds a parameter's type by the name
    // written, and a typedef's name is unknown to it, which drops the member from the bus.
  public Q_SLOTS:
    Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                nimbletrace::DBusMenuLayoutItem& layout);
    Q_SCRIPTABLE QList<nimbletrace::DBusMenuItemProperties> GetGroupProperties(
        const QList<int>& ids, const QStringList& propertyNames);
    Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString& name);
    Q_SCRIPTABLE void Event(int id, const QString& eventId, const QDBusVariant& data,
                            uint timestamp);
    Q_SCRIPTABLE QList<int> EventGroup(const QList<nimbletrace::DBusMenuEvent>& events);
    Q_SCRIPTABLE bool AboutToShow(int id);
    Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

  Q_SIGNALS:
    Q_SCRIPTABLE void ItemsPropertiesUpdated(
        const QList<nimbletrace::DBusMenuItemProperties>& updatedProperties,
        const QList<nimbletrace::DBusMenuItemKeys>& removedProperties);
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);
    Q_SCRIPTABLE void ItemActivationRequested(int id, uint timestamp);

  private:
    static constexpr uint layoutRevision = 1;
    static constexpr int rootID = 0;

    bool exists(int id) const;
    QVariantMap propertiesOf(int id, const QStringList& names) const;
    DBusMenuLayoutItem layoutOf(int id, int depth, const QStringList& names) const;

    std::vector<Command> commands_;
};

}  // namespace nimbletrace
