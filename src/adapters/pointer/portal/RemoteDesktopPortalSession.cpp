// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/pointer/portal/RemoteDesktopPortalSession.hpp"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <cmath>
#include <utility>

#include "adapters/logging/LoggingCategories.hpp"
#include "core/ApplicationIdentifier.hpp"
#include "ports/SecretItemAccess.hpp"

namespace nimbletrace {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString remoteDesktopInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString registryInterface = QStringLiteral("org.freedesktop.host.portal.Registry");

// Device types and request answers as the portal numbers them.
constexpr std::uint32_t pointerDeviceType = 2;
constexpr uint successResponse = 0;

// Interface version 2 added remembered consent: persist_mode and restore_token.
constexpr std::uint32_t firstVersionWithRestoreTokens = 2;
// Remember the consent until the user revokes it.
constexpr std::uint32_t persistUntilRevoked = 2;

/// The part of a request's object path that names the caller: the unique bus name without its
/// colon and with dots as underscores.
QString senderPathElement(const QDBusConnection& bus) {
    QString name = bus.baseService();
    name.remove(0, 1);
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return name;
}

QString objectPathText(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return value.toString();
}

QString connectionName(const void* owner) {
    return QStringLiteral("nimbletrace-remote-desktop-portal-%1")
        .arg(reinterpret_cast<quintptr>(owner), 0, 16);
}

}  // namespace

const std::string RemoteDesktopPortalSession::restoreTokenService =
    std::string(applicationIdentifier) + ".remote-desktop-portal";
const std::string RemoteDesktopPortalSession::restoreTokenAccount = "restore-token";

RemoteDesktopPortalSession::RemoteDesktopPortalSession(SecretItemAccess* restoreTokens)
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName(this))),
      restoreTokens_(restoreTokens) {
    if (!bus_.isConnected()) {
        return;
    }
    portalWatcher_ = new QDBusServiceWatcher(portalService, bus_,
                                             QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(portalWatcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            &RemoteDesktopPortalSession::onPortalGone);
    // A portal started again knows neither this connection's name nor its sessions.
    connect(portalWatcher_, &QDBusServiceWatcher::serviceRegistered, this,
            &RemoteDesktopPortalSession::registerWithPortal);
    registerWithPortal();
}

RemoteDesktopPortalSession::~RemoteDesktopPortalSession() {
    // Closing the connection ends the portal session with it.
    const QString name = bus_.name();
    bus_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
}

bool RemoteDesktopPortalSession::isOffered() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, propertiesInterface,
                                               QStringLiteral("Get"));
    call << remoteDesktopInterface << QStringLiteral("version");
    // The frontend exports the interface only when a backend for this desktop implements it
    // (xdg-desktop-portal-wlr does not), so the property's answer is the whole question.
    return bus.call(call, QDBus::Block, offerProbeMilliseconds).type() ==
           QDBusMessage::ReplyMessage;
}

void RemoteDesktopPortalSession::setConsentChangeHandler(std::function<void()> handler) {
    consentChanged_ = std::move(handler);
}

void RemoteDesktopPortalSession::requestConsent() {
    if (stage_ != Stage::idle) {
        return;
    }
    restoring_ = false;
    if (versionPending_) {
        consentWanted_ = true;  // asked once the portal has said who this is and what it can
    } else {
        beginSession();
    }
}

// xdg-desktop-portal 1.19.4 and later take the application's ID from this call, which must come
// before any other of the connection's; earlier ones answer with an error and take the ID from
// the user unit's name. Either way the version is read once the answer is in.
void RemoteDesktopPortalSession::registerWithPortal() {
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, registryInterface,
                                               QStringLiteral("Register"));
    call << QString::fromLatin1(applicationIdentifier) << QVariantMap{};
    versionPending_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        readInterfaceVersion();
    });
}

// The portal's version decides whether consent can be remembered. It is read after the
// registration and before any request of this connection (a request asked for meanwhile waits
// for it), and again for a portal that started anew.
void RemoteDesktopPortalSession::readInterfaceVersion() {
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, propertiesInterface,
                                               QStringLiteral("Get"));
    call << remoteDesktopInterface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        versionPending_ = false;
        const bool wanted = std::exchange(consentWanted_, false);
        if (reply.isError()) {
            qCDebug(portalLog) << "no remote desktop version:" << reply.error().message();
        } else {
            interfaceVersion_ = reply.value().variant().toUInt();
            qCDebug(portalLog) << "remote desktop interface version" << *interfaceVersion_;
        }
        if (stage_ != Stage::idle) {
            return;
        }
        if (remembersConsent() && storedRestoreToken()) {
            restoring_ = true;
            beginSession();
        } else if (wanted) {
            beginSession();
        }
    });
}

void RemoteDesktopPortalSession::beginSession() {
    if (!bus_.isConnected()) {
        return;
    }
    const QString sessionToken = QStringLiteral("nimbletrace_session_%1").arg(++nextToken_);
    qCDebug(portalLog) << "creating a session" << (restoring_ ? "with remembered consent" : "");
    setStage(Stage::creating);
    sendRequest(QStringLiteral("CreateSession"), {},
                {{QStringLiteral("session_handle_token"), sessionToken}});
}

// Subscribes to the request's Response before making the call: the portal may answer before
// the call's reply arrives. The request's path follows from the caller's name and the token.
void RemoteDesktopPortalSession::sendRequest(const QString& method,
                                             const QVariantList& leadingArguments,
                                             QVariantMap options) {
    const QString token = QStringLiteral("nimbletrace_request_%1").arg(++nextToken_);
    options.insert(QStringLiteral("handle_token"), token);
    pendingRequestPath_ =
        QStringLiteral("%1/request/%2/%3").arg(portalPath, senderPathElement(bus_), token);
    bus_.connect(portalService, pendingRequestPath_, requestInterface, QStringLiteral("Response"),
                 this, SLOT(onRequestResponse(uint, QVariantMap, QDBusMessage)));

    auto call =
        QDBusMessage::createMethodCall(portalService, portalPath, remoteDesktopInterface, method);
    call.setArguments(QVariantList(leadingArguments) << options);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    const QString expectedPath = pendingRequestPath_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, expectedPath] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (expectedPath != pendingRequestPath_) {
            return;  // a request of a session given up meanwhile
        }
        if (reply.isError() || reply.value().path() != expectedPath) {
            qCDebug(portalLog) << "request refused:" << reply.error().name()
                               << reply.error().message();
            abandonSession();
        }
    });
}

void RemoteDesktopPortalSession::onRequestResponse(uint response, const QVariantMap& results,
                                                   const QDBusMessage& message) {
    if (pendingRequestPath_.isEmpty() || message.path() != pendingRequestPath_) {
        return;
    }
    forgetPendingRequest();
    if (response != successResponse) {
        qCDebug(portalLog) << "request answered" << response << "in stage" << int(stage_);
        abandonSession();  // the user declined, or the desktop could not ask
        return;
    }
    switch (stage_) {
        case Stage::creating:
            onSessionCreated(results);
            break;
        case Stage::selectingDevices:
            startSession();
            break;
        case Stage::starting:
            onSessionStarted(results);
            break;
        case Stage::idle:
        case Stage::started:
            break;
    }
}

void RemoteDesktopPortalSession::onSessionCreated(const QVariantMap& results) {
    sessionPath_ = objectPathText(results.value(QStringLiteral("session_handle")));
    if (sessionPath_.isEmpty()) {
        abandonSession();
        return;
    }
    bus_.connect(portalService, sessionPath_, sessionInterface, QStringLiteral("Closed"), this,
                 SLOT(onSessionClosed(QDBusMessage)));
    selectDevices();
}

void RemoteDesktopPortalSession::selectDevices() {
    QVariantMap options{{QStringLiteral("types"), QVariant::fromValue(pointerDeviceType)}};
    if (remembersConsent()) {
        options.insert(QStringLiteral("persist_mode"), QVariant::fromValue(persistUntilRevoked));
        if (const auto token = storedRestoreToken()) {
            options.insert(QStringLiteral("restore_token"), QString::fromStdString(*token));
        }
    }
    setStage(Stage::selectingDevices);
    sendRequest(QStringLiteral("SelectDevices"),
                {QVariant::fromValue(QDBusObjectPath(sessionPath_))}, options);
}

void RemoteDesktopPortalSession::startSession() {
    setStage(Stage::starting);
    // No parent window: the receiver may have none, and the dialog then stands on its own.
    sendRequest(QStringLiteral("Start"),
                {QVariant::fromValue(QDBusObjectPath(sessionPath_)), QString()}, {});
}

void RemoteDesktopPortalSession::onSessionStarted(const QVariantMap& results) {
    const auto devices = results.value(QStringLiteral("devices")).toUInt();
    qCDebug(portalLog) << "session started with devices" << devices;
    if ((devices & pointerDeviceType) == 0) {
        abandonSession();  // the user shared something, but not the pointer
        return;
    }
    if (remembersConsent()) {
        // A token is good for one restore and each start hands out a new one; none means the
        // user chose not to be remembered, and the old one is spent.
        const QString token = results.value(QStringLiteral("restore_token")).toString();
        if (token.isEmpty()) {
            forgetRestoreToken();
        } else {
            keepRestoreToken(token);
        }
    }
    restoring_ = false;
    setStage(Stage::started);
}

/// Gives up a session that is not (or no longer) wanted, telling the portal.
void RemoteDesktopPortalSession::abandonSession() {
    if (!sessionPath_.isEmpty() && bus_.isConnected()) {
        bus_.send(QDBusMessage::createMethodCall(portalService, sessionPath_, sessionInterface,
                                                 QStringLiteral("Close")));
    }
    if (restoring_) {
        // A remembered consent that did not restore is spent: the next run must not show the
        // dialog unasked again.
        forgetRestoreToken();
        restoring_ = false;
    }
    endSession();
}

/// Forgets the session; the portal side is already gone or has been told.
void RemoteDesktopPortalSession::endSession() {
    forgetPendingRequest();
    inputQueue_.clear();
    ++sessionGeneration_;
    if (!sessionPath_.isEmpty()) {
        bus_.disconnect(portalService, sessionPath_, sessionInterface, QStringLiteral("Closed"),
                        this, SLOT(onSessionClosed(QDBusMessage)));
        sessionPath_.clear();
    }
    setStage(Stage::idle);
}

// GNOME closes the session at every screen lock and blank, and the user can stop the sharing.
// Where the portal remembers consent the session comes back at once, without a dialog; else
// the service asks again when a controller next needs the pointer.
void RemoteDesktopPortalSession::onSessionClosed(const QDBusMessage& message) {
    if (sessionPath_.isEmpty() || message.path() != sessionPath_) {
        return;
    }
    qCDebug(portalLog) << "the desktop closed the session";
    const bool wasStarted = stage_ == Stage::started;
    endSession();
    if (wasStarted && restoresSinceInput_ < restoresWithoutInput && remembersConsent() &&
        storedRestoreToken()) {
        ++restoresSinceInput_;
        restoring_ = true;
        beginSession();
    }
}

bool RemoteDesktopPortalSession::remembersConsent() const {
    return interfaceVersion_.value_or(0) >= firstVersionWithRestoreTokens;
}

void RemoteDesktopPortalSession::onPortalGone() {
    // Sessions die with the portal; a portal started again knows none of them.
    qCDebug(portalLog) << "the portal left the bus";
    restoring_ = false;
    interfaceVersion_.reset();
    endSession();
}

void RemoteDesktopPortalSession::setStage(Stage stage) {
    const bool offered = offersPointer();
    stage_ = stage;
    if (offered != offersPointer() && consentChanged_) {
        consentChanged_();
    }
}

void RemoteDesktopPortalSession::forgetPendingRequest() {
    if (pendingRequestPath_.isEmpty()) {
        return;
    }
    bus_.disconnect(portalService, pendingRequestPath_, requestInterface,
                    QStringLiteral("Response"), this,
                    SLOT(onRequestResponse(uint, QVariantMap, QDBusMessage)));
    pendingRequestPath_.clear();
}

void RemoteDesktopPortalSession::notifyPointerMotion(double dx, double dy) {
    if (std::isfinite(dx) && std::isfinite(dy)) {
        post(PortalPointerMotion{dx, dy});
    }
}

void RemoteDesktopPortalSession::notifyPointerButton(std::int32_t button, bool pressed) {
    post(PortalPointerButton{button, pressed});
}

void RemoteDesktopPortalSession::notifyPointerAxis(double dx, double dy) {
    if (std::isfinite(dx) && std::isfinite(dy)) {
        post(PortalPointerAxis{dx, dy});
    }
}

void RemoteDesktopPortalSession::finishPointerAxis() {
    post(PortalPointerAxis{0.0, 0.0, true});
}

void RemoteDesktopPortalSession::post(const PortalInput& input) {
    if (!offersPointer()) {
        return;
    }
    restoresSinceInput_ = 0;
    if (const auto now = inputQueue_.add(input)) {
        send(*now);
    }
}

void RemoteDesktopPortalSession::send(const PortalInput& input) {
    QVariantList arguments{QVariant::fromValue(QDBusObjectPath(sessionPath_)), QVariantMap{}};
    QString method;
    if (const auto* motion = std::get_if<PortalPointerMotion>(&input)) {
        method = QStringLiteral("NotifyPointerMotion");
        arguments << motion->dx << motion->dy;
    } else if (const auto* button = std::get_if<PortalPointerButton>(&input)) {
        method = QStringLiteral("NotifyPointerButton");
        const std::uint32_t state = button->pressed ? 1 : 0;
        arguments << QVariant::fromValue(button->button) << QVariant::fromValue(state);
    } else if (const auto* axis = std::get_if<PortalPointerAxis>(&input)) {
        method = QStringLiteral("NotifyPointerAxis");
        if (axis->finish) {
            arguments[1] = QVariantMap{{QStringLiteral("finish"), true}};
        }
        arguments << axis->dx << axis->dy;
    }
    auto call =
        QDBusMessage::createMethodCall(portalService, portalPath, remoteDesktopInterface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // An error answer only says the session ended meanwhile, which its Closed signal says too;
    // either way the next input may go.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, session = sessionGeneration_] {
                watcher->deleteLater();
                if (session != sessionGeneration_) {
                    return;
                }
                if (const auto next = inputQueue_.delivered()) {
                    send(*next);
                }
            });
}

std::optional<std::string> RemoteDesktopPortalSession::storedRestoreToken() const {
    if (restoreTokens_ == nullptr) {
        return std::nullopt;
    }
    // A token that cannot be read now only means the portal asks the user again.
    const auto read = restoreTokens_->readData(restoreTokenService, restoreTokenAccount);
    if (!read.isFound() || read.data().empty()) {
        return std::nullopt;
    }
    return std::string(read.data().begin(), read.data().end());
}

void RemoteDesktopPortalSession::keepRestoreToken(const QString& token) {
    if (restoreTokens_ == nullptr) {
        return;
    }
    const QByteArray text = token.toUtf8();
    restoreTokens_->writeData(Bytes(text.begin(), text.end()), restoreTokenService,
                              restoreTokenAccount);
}

void RemoteDesktopPortalSession::forgetRestoreToken() {
    if (restoreTokens_ != nullptr) {
        restoreTokens_->deleteItem(restoreTokenService, restoreTokenAccount);
    }
}

}  // namespace nimbletrace
