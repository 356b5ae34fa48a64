// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "adapters/pointer/portal/PortalInputQueue.hpp"

class QDBusMessage;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace nimbletrace {

class SecretItemAccess;

/// One remote desktop session of the desktop portal (org.freedesktop.portal.RemoteDesktop),
/// through which a Wayland desktop lets this process drive its pointer once the user consents.
///
/// The portal ties a session to the D-Bus connection that created it: the session holds a
/// private connection of its own for its whole life, and the desktop ends the session when this
/// object goes away. Starting a session is a chain of requests (create, select the pointer,
/// start), each answered later by a Response signal; starting it shows the desktop's consent
/// dialog. Where the portal can remember the consent (interface version 2 and later), the token
/// it hands out is kept in the secret store and the next run restores the session with it,
/// without a dialog; so is a session that the desktop closed (a screen lock on GNOME).
///
/// Main thread only: the portal's answers arrive through the Qt event loop.
class RemoteDesktopPortalSession final : public QObject {
    Q_OBJECT

  public:
    /// `restoreTokens`: where the consent token is kept between runs; may be null (never kept).
    /// Restores a remembered consent at once when the portal supports it.
    explicit RemoteDesktopPortalSession(SecretItemAccess* restoreTokens);
    ~RemoteDesktopPortalSession() override;
    RemoteDesktopPortalSession(const RemoteDesktopPortalSession&) = delete;
    RemoteDesktopPortalSession& operator=(const RemoteDesktopPortalSession&) = delete;

    /// Whether the session bus's desktop portal offers remote desktop. Asks and waits for the
    /// answer (at most offerProbeMilliseconds, which a portal started on demand needs): for the
    /// choice of backend at start-up only.
    static bool isOffered();
    static constexpr int offerProbeMilliseconds = 5000;

    /// False when the session bus cannot be reached: then no session can ever start.
    bool reachesSessionBus() const { return bus_.isConnected(); }

    /// True while a started session lets this process drive the pointer.
    bool offersPointer() const { return stage_ == Stage::started; }

    /// Starts a session unless one is started or on its way; the desktop asks the user.
    void requestConsent();

    /// Called whenever offersPointer() changes on its own (consent given, session closed, or
    /// restored after the desktop closed it).
    void setConsentChangeHandler(std::function<void()> handler);

    // Input goes to the portal in the order given, one call at a time (see PortalInputQueue);
    // nothing is sent while the session does not offer the pointer.

    /// Relative motion in logical pixels, fractions kept.
    void notifyPointerMotion(double dx, double dy);
    /// `button` is a Linux input event code (BTN_LEFT...).
    void notifyPointerButton(std::int32_t button, bool pressed);
    /// Smooth scroll in logical pixels; positive dy scrolls down, positive dx right.
    void notifyPointerAxis(double dx, double dy);
    /// Ends a scroll series: NotifyPointerAxis with `finish`, no amount.
    void finishPointerAxis();

    /// Where the consent token is kept in the secret store.
    static const std::string restoreTokenService;
    static const std::string restoreTokenAccount;

  private Q_SLOTS:
    void onRequestResponse(uint response, const QVariantMap& results, const QDBusMessage& message);
    void onSessionClosed(const QDBusMessage& message);
    void onPortalGone();
    void registerWithPortal();

  private:
    /// A session is started only once the user let it have the pointer.
    enum class Stage { idle, creating, selectingDevices, starting, started };

    void readInterfaceVersion();
    bool remembersConsent() const;
    void beginSession();
    void sendRequest(const QString& method, const QVariantList& leadingArguments,
                     QVariantMap options);
    void onSessionCreated(const QVariantMap& results);
    void selectDevices();
    void startSession();
    void onSessionStarted(const QVariantMap& results);
    void abandonSession();
    void endSession();
    void setStage(Stage stage);
    void forgetPendingRequest();
    void post(const PortalInput& input);
    void send(const PortalInput& input);

    std::optional<std::string> storedRestoreToken() const;
    void keepRestoreToken(const QString& token);
    void forgetRestoreToken();

    QDBusConnection bus_;
    QDBusServiceWatcher* portalWatcher_ = nullptr;
    SecretItemAccess* restoreTokens_;
    std::function<void()> consentChanged_;
    Stage stage_ = Stage::idle;
    bool restoring_ = false;
    bool versionPending_ = false;
    bool consentWanted_ = false;  // asked for while the version was being read
    std::optional<std::uint32_t> interfaceVersion_;
    QString pendingRequestPath_;
    QString sessionPath_;
    std::uint64_t nextToken_ = 0;
    PortalInputQueue inputQueue_;
    std::uint64_t sessionGeneration_ = 0;  // answers about input of an ended session are stale
    // A desktop that closes every restored session at once (a locked screen may) must not keep
    // the receiver restoring in a loop: one restore per closed session, then none until input
    // has been sent again.
    static constexpr int restoresWithoutInput = 1;
    int restoresSinceInput_ = 0;
};

}  // namespace nimbletrace
