// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/status_notifier/DBusMenuExporter.hpp"

#include <QDBusConnection>
#include <QDBusMessage>

#include "adapters/status_notifier/SameUserGate.hpp"

namespace nimbletrace {
namespace {

// Answers menu queries from a fixed list of commands and passes clicks on to them. Item IDs map to
// list positions as ID minus one, with the root outside the list, so each public call that looks
// up an ID checks it with exists first. Layout and property queries share propertiesOf, which
// filters by the requested names here; an empty name list means all properties. Clicks, single or
// grouped, run their commands only through SameUserGate.
QVariantMap only(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty()) {
        return properties;
    }
    QVariantMap chosen;
    for (const auto& name : names) {
        if (const auto found = properties.constFind(name); found != properties.cend()) {
            chosen.insert(name, *found);
        }
    }
    return chosen;
}

}  // namespace

DBusMenuExporter::DBusMenuExporter(std::vector<Command> commands)
    : commands_(std::move(commands)) {}

// With three commands, IDs 0 to 3 exist.
bool DBusMenuExporter::exists(int id) const {
    return id >= rootID && static_cast<std::size_t>(id) <= commands_.size();
}

// The ID must have passed exists: the list is indexed without a further check.
QVariantMap DBusMenuExporter::propertiesOf(int id, const QStringList& names) const {
    if (id == rootID) {
        return only({{QStringLiteral("children-display"), QStringLiteral("submenu")}}, names);
    }
    const auto& command = commands_[static_cast<std::size_t>(id - 1)];
    return only({{QStringLiteral("label"), command.label}}, names);
}

DBusMenuLayoutItem DBusMenuExporter::layoutOf(int id, int depth, const QStringList& names) const {
    DBusMenuLayoutItem item{id, propertiesOf(id, names), {}};
    // A depth of -1 asks for every level; the items below the root have no children.
    if (id == rootID && depth != 0) {
        // Depth 1 reaches the commands with depth 0. From -1 they get -2, which does no harm,
        // since only the root descends.
        for (std::size_t index = 1; index <= commands_.size(); ++index) {
            item.children.append(layoutOf(static_cast<int>(index), depth - 1, names));
        }
    }
    return item;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayoutItem& layout) {
    if (!exists(parentId)) {
        // Once an error reply is sent, Qt sends no normal reply, so the 0 returned never reaches
        // the caller.
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No menu item has this ID."));
        return 0;
    }
    layout = layoutOf(parentId, recursionDepth, propertyNames);
    return layoutRevision;
}

DBusMenuItemPropertiesList DBusMenuExporter::GetGroupProperties(const QList<int>& ids,
                                                                const QStringList& propertyNames) {
    DBusMenuItemPropertiesList found;
    for (const int id : ids) {
        // Unknown IDs are left out of the answer without an error.
        if (exists(id)) {
            found.append({id, propertiesOf(id, propertyNames)});
        }
    }
    return found;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name) {
    // An unknown ID gives an empty map, so it ends in the same error as an unknown property name.
    const auto properties = exists(id) ? propertiesOf(id, {name}) : QVariantMap{};
    if (!properties.contains(name)) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("The menu item has no such property."));
        return {};
    }
    return QDBusVariant(properties.value(name));
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    // Other events, and clicks on the root or on unknown IDs, are dropped without an error.
    if (eventId != QLatin1String("clicked") || id == rootID || !exists(id)) {
        return;
    }
    SameUserGate::admit(*this, *this,
                        [this, id] { commands_[static_cast<std::size_t>(id - 1)].run(); });
}

QList<int> DBusMenuExporter::EventGroup(const QList<DBusMenuEvent>& events) {
    QList<int> idErrors;
    QList<int> clicked;
    for (const auto& event : events) {
        // With two commands, clicks on 1 and 9 and a hover on 2 give idErrors [9] and clicked [1].
        // An item clicked twice in one group runs twice, in the order of the events.
        if (!exists(event.id)) {
            idErrors.append(event.id);
        } else if (event.eventId == QLatin1String("clicked") && event.id != rootID) {
            clicked.append(event.id);
        }
    }
    if (!clicked.isEmpty()) {
        // The whole group passes the gate once, because one call can have only one reply. The gate
        // delays that reply, so idErrors must go with it as an argument; the value returned below
        // answers a D-Bus caller only when nothing was clicked.
        SameUserGate::admit(*this, *this,
                            [this, clicked] {
                                for (const int id : clicked) {
                                    commands_[static_cast<std::size_t>(id - 1)].run();
                                }
                            },
                            {QVariant::fromValue(idErrors)});
    }
    return idErrors;
}

// False tells the host that the menu needs no update before it is shown.
bool DBusMenuExporter::AboutToShow(int) {
    return false;
}

// The returned list would name the items needing an update, and is always empty. The unknown IDs
// go out through idErrors as the second output value.
QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    idErrors.clear();
    for (const int id : ids) {
        if (!exists(id)) {
            idErrors.append(id);
        }
    }
    return {};
}

}  // namespace nimbletrace
