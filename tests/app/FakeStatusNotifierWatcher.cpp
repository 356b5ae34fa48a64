// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// A desktop's tray for the status icon tests: an org.kde.StatusNotifierWatcher with a host
// already registered, on the session bus it is given. Standard output gets "ready" once it owns
// the watcher's name, "registered <service> <path>" for each item registration, and one line
// per signal of a registered item as a host reads it: "NewTitle <Title>", "NewIcon
// <IconName>", "NewToolTip <tooltip description>" (its lines joined by " | "), "NewStatus
// <status>".
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QObject>
#include <QStringList>
#include <cstdio>
#include <iostream>

namespace {

const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

class FakeStatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

  public:
    QStringList registeredItems() const { return items_; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

  public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& serviceOrPath) {
        // As KDE's watcher reads it: a path means the caller's own connection.
        const bool isPath = serviceOrPath.startsWith('/');
        service_ = isPath ? message().service() : serviceOrPath;
        path_ = isPath ? serviceOrPath : QStringLiteral("/StatusNotifierItem");
        items_.append(service_ + path_);
        say("registered " + service_ + ' ' + path_);
        for (const char* name : {"NewTitle", "NewIcon", "NewToolTip", "NewStatus"}) {
            const QString signal = QString::fromLatin1(name);
            const char* slot =
                signal == QLatin1String("NewStatus") ? SLOT(newStatus(QString)) : SLOT(newValue());
            connection().connect(service_, path_, itemInterface, signal, this, slot);
        }
        Q_EMIT StatusNotifierItemRegistered(serviceOrPath);
    }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

  Q_SIGNALS:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& service);
    Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString& service);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

  private Q_SLOTS:
    void newValue() {
        const QString member = message().member();
        if (member == QLatin1String("NewTitle")) {
            say("NewTitle " + property(QStringLiteral("Title")).toString());
        } else if (member == QLatin1String("NewIcon")) {
            say("NewIcon " + property(QStringLiteral("IconName")).toString());
        } else if (member == QLatin1String("NewToolTip")) {
            say("NewToolTip " + toolTipDescription());
        }
    }
    void newStatus(const QString& status) { say("NewStatus " + status); }

  private:
    QVariant property(const QString& name) const {
        auto call = QDBusMessage::createMethodCall(
            service_, path_, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        call << itemInterface << name;
        const QDBusReply<QDBusVariant> reply = connection().call(call);
        return reply.isValid() ? reply.value().variant() : QVariant();
    }

    QString toolTipDescription() const {
        // (sa(iiay)ss): read as a host would, field by field.
        const auto argument = property(QStringLiteral("ToolTip")).value<QDBusArgument>();
        QString iconName, title, description;
        argument.beginStructure();
        argument >> iconName;
        argument.beginArray();
        while (!argument.atEnd()) {
            int width = 0, height = 0;
            QByteArray pixels;
            argument.beginStructure();
            argument >> width >> height >> pixels;
            argument.endStructure();
        }
        argument.endArray();
        argument >> title >> description;
        argument.endStructure();
        return description.replace(u'\n', QStringLiteral(" | "));
    }

    static void say(const QString& line) { std::cout << line.toStdString() << std::endl; }

    QStringList items_;
    QString service_;
    QString path_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    auto bus = QDBusConnection::sessionBus();
    FakeStatusNotifierWatcher watcher;
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportScriptableContents) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::cerr << "could not become the StatusNotifierWatcher: "
                  << bus.lastError().message().toStdString() << std::endl;
        return 1;
    }
    std::cout << "ready" << std::endl;
    return QCoreApplication::exec();
}

#include "FakeStatusNotifierWatcher.moc"
