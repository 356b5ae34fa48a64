// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/status_notifier/StatusNotifierIcon.hpp"

#include <QDBusMetaType>
#include <mutex>

namespace nimbletrace {
namespace {

// Publishes the tray icon and keeps it in step with the service. publish() builds the object,
// exports the item and its menu, starts observing and then registers with the tray's watcher;
// later service changes give the item a fresh appearance. Menu choices go to the caller's actions
// or to the service. The D-Bus argument types are registered once per process, before the export,
// because Qt cannot marshal types it does not know.
void registerWireTypes() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        qDBusRegisterMetaType<StatusNotifierPixmap>();
        qDBusRegisterMetaType<StatusNotifierPixmapList>();
        qDBusRegisterMetaType<StatusNotifierToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
    });
}

}  // namespace

std::unique_ptr<StatusNotifierIcon> StatusNotifierIcon::publish(ReceiverService& service,
                                                                QDBusConnection connection,
                                                                Actions actions,
                                                                QString iconThemePath) {
    registerWireTypes();
    std::unique_ptr<StatusNotifierIcon> icon(new StatusNotifierIcon(
        service, std::move(connection), std::move(actions), std::move(iconThemePath)));
    // Export comes before registration because a tray may read the item as soon as it hears of it.
    // On failure the icon is destroyed on return, and its destructor takes back an item that was
    // exported without its menu.
    if (!icon->exportObjects()) {
        if (icon->actions_.problem) {
            icon->actions_.problem(
                QStringLiteral("its objects could not be put on the session bus"));
        }
        return nullptr;
    }
    service.addObserver(*icon);
    icon->registration_.start();
    return icon;
}

// The initialisers read actions_, not the parameter, which has been moved from by then; this
// relies on actions_ being declared before item_, menu_ and registration_. The menu entry captures
// this, so the object must stay at one address.
StatusNotifierIcon::StatusNotifierIcon(ReceiverService& service, QDBusConnection connection,
                                       Actions actions, QString iconThemePath)
    : service_(service),
      connection_(std::move(connection)),
      actions_(std::move(actions)),
      item_(actions_.openWindow, QString::fromLatin1(DBusMenuExporter::objectPath),
            std::move(iconThemePath)),
      menu_({{QStringLiteral("Open Nimbletrace Receiver"), actions_.openWindow},
             {QStringLiteral("Add a device"), [this] { addDevice(); }},
             {QStringLiteral("Quit"), actions_.quit}}),
      registration_(connection_, actions_.problem) {
    // Filled before the export, so the first host to read the properties finds the current state.
    item_.show(StatusIconAppearance::of(service_));
}

StatusNotifierIcon::~StatusNotifierIcon() {
    service_.removeObserver(*this);
    connection_.unregisterObject(QString::fromLatin1(StatusNotifierItem::objectPath));
    connection_.unregisterObject(QString::fromLatin1(DBusMenuExporter::objectPath));
}

bool StatusNotifierIcon::exportObjects() {
    constexpr auto contents = QDBusConnection::ExportScriptableContents;
    if (!connection_.registerObject(QString::fromLatin1(StatusNotifierItem::objectPath), &item_,
                                    contents)) {
        return false;
    }
    return connection_.registerObject(QString::fromLatin1(DBusMenuExporter::objectPath), &menu_,
                                      contents);
}

void StatusNotifierIcon::receiverServiceDidChange(Property property) {
    // These four are the values StatusIconAppearance::of() reads, so a new input there needs its
    // case here. The appearance is rebuilt whole, and show() signals just the differences.
    switch (property) {
        case Property::status:
        case Property::connectionPIN:
        case Property::pairingWindow:
        case Property::advertisingState:
            item_.show(StatusIconAppearance::of(service_));
            break;
        default:
            break;
    }
}

// Pairing needs a valid PIN; without one the window is where the user sets it.
void StatusNotifierIcon::addDevice() {
    if (!service_.openPairingWindow()) {
        actions_.openWindow();
    }
}

}  // namespace nimbletrace
