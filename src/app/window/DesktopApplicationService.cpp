// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/DesktopApplicationService.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include "core/ApplicationIdentifier.hpp"

namespace nimbletrace {
namespace {

// Makes the window program a single instance on the session bus. The claim method tells a start
// whether it now owns the application's name; if another process does, activateRunning sends that
// owner an Activate call with the launch tokens from this process's environment. In the owner the
// call arrives at the Activate slot, which copies the tokens into its own environment and then
// runs raise_.
const QString applicationInterface = QStringLiteral("org.freedesktop.Application");
const QString objectPath = QString::fromLatin1(
    applicationObjectPath.data(), static_cast<qsizetype>(applicationObjectPath.size()));
const QString activationTokenKey = QStringLiteral("activation-token");
const QString startupIDKey = QStringLiteral("desktop-startup-id");
constexpr int activateTimeoutMilliseconds = 10000;

QString busName() {
    return QString::fromLatin1(applicationIdentifier.data(),
                               static_cast<qsizetype>(applicationIdentifier.size()));
}

}  // namespace

DesktopApplicationService::DesktopApplicationService(QDBusConnection connection,
                                                     std::function<void()> raise)
    : connection_(std::move(connection)), raise_(std::move(raise)) {}

DesktopApplicationService::Claim DesktopApplicationService::claim(QString& problem) {
    // The object comes before the name: once the name is visible, another process may call
    // Activate at once, and the object must be there to take it.
    if (!connection_.registerObject(objectPath, this, QDBusConnection::ExportAllSlots)) {
        problem = QStringLiteral("its object cannot be registered at %1").arg(objectPath);
        return Claim::failed;
    }
    // Without queueing, a name that is taken is answered at once, and this process does not
    // inherit it later when the owner exits.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        connection_.interface()->registerService(busName(),
                                                 QDBusConnectionInterface::DontQueueService,
                                                 QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        problem = reply.error().message();
        return Claim::failed;
    }
    // The call itself worked, so any result other than ownership is taken to mean that another
    // process holds the name.
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? Claim::claimed
                                                                        : Claim::alreadyRunning;
}

// Blocks until the owner replies or the timeout passes. As Activate runs raise_ before it returns,
// a true result comes after the owner's raise callback has finished.
bool DesktopApplicationService::activateRunning(QString& problem) const {
    auto call = QDBusMessage::createMethodCall(busName(), objectPath, applicationInterface,
                                               QStringLiteral("Activate"));
    call.setArguments({platformDataFromEnvironment()});
    const auto reply = connection_.call(call, QDBus::Block, activateTimeoutMilliseconds);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        problem = reply.errorMessage();
        return false;
    }
    return true;
}

// A variable that is unset or empty adds no key. With only DESKTOP_STARTUP_ID=abc set, the map
// holds the single entry desktop-startup-id: abc.
QVariantMap DesktopApplicationService::platformDataFromEnvironment() {
    QVariantMap data;
    if (const auto token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN"); !token.isEmpty()) {
        data.insert(activationTokenKey, token);
    }
    if (const auto id = qEnvironmentVariable("DESKTOP_STARTUP_ID"); !id.isEmpty()) {
        data.insert(startupIDKey, id);
    }
    return data;
}

void DesktopApplicationService::Activate(const QVariantMap& platformData) {
    // Qt's platform plugins take the token from the environment when the window is raised.
    if (const auto token = platformData.value(activationTokenKey).toString(); !token.isEmpty()) {
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    }
    if (const auto id = platformData.value(startupIDKey).toString(); !id.isEmpty()) {
        qputenv("DESKTOP_STARTUP_ID", id.toUtf8());
    }
    // Comes last, since the tokens must be in the environment before the window is raised. A call
    // without tokens still raises it.
    raise_();
}

// The error reply takes the place of the empty success reply that Qt would otherwise send when the
// slot returns. It relies on QDBusContext, so it works only during a call from the bus.
void DesktopApplicationService::Open(const QStringList&, const QVariantMap&) {
    sendErrorReply(QDBusError::NotSupported,
                   QStringLiteral("Nimbletrace Receiver opens no files or addresses."));
}

void DesktopApplicationService::ActivateAction(const QString&, const QVariantList&,
                                               const QVariantMap&) {
    sendErrorReply(QDBusError::NotSupported,
                   QStringLiteral("Nimbletrace Receiver has no actions."));
}

}  // namespace nimbletrace
