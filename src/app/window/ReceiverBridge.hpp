// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "app/window/ReceiverClient.hpp"
#include "app/window/TrustedDeviceListModel.hpp"

namespace nimbletrace {

/// Publishes a receiver's observable state to the window and calls its operations, through a
/// ReceiverClient (the background receiver on the session bus). A change signal goes out only
/// when a value really changed, and then only for the properties that depend on it. The PIN
/// is never told by the receiver: `readPIN` reads it from the secret store the receiver uses,
/// when a view shows it. Main thread only.
class ReceiverBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window is given its receiver.")
    Q_PROPERTY(StatusKind statusKind READ statusKind NOTIFY statusChanged)
    Q_PROPERTY(QString statusDeviceID READ statusDeviceID NOTIFY statusChanged)
    Q_PROPERTY(QString statusDeviceName READ statusDeviceName NOTIFY statusChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusChanged)
    Q_PROPERTY(bool hasConnectionPIN READ hasConnectionPIN NOTIFY connectionPINChanged)
    Q_PROPERTY(int connectionPINLength READ connectionPINLength NOTIFY connectionPINChanged)
    Q_PROPERTY(TrustedDeviceListModel* trustedDevices READ trustedDevices CONSTANT)
    Q_PROPERTY(bool hasAccessibilityPermission READ hasAccessibilityPermission NOTIFY
                   hasAccessibilityPermissionChanged)
    Q_PROPERTY(double inputEventCount READ inputEventCount NOTIFY inputEventCountChanged)
    Q_PROPERTY(bool hasReceivedInput READ hasReceivedInput NOTIFY hasReceivedInputChanged)
    Q_PROPERTY(bool invertIncomingScrolling READ invertIncomingScrolling WRITE
                   setInvertIncomingScrolling NOTIFY invertIncomingScrollingChanged)
    Q_PROPERTY(bool isPairingWindowOpen READ isPairingWindowOpen NOTIFY pairingWindowChanged)
    Q_PROPERTY(bool hasPairingWindowEnd READ hasPairingWindowEnd NOTIFY pairingWindowChanged)
    Q_PROPERTY(double pairingWindowEndsAt READ pairingWindowEndsAt NOTIFY pairingWindowChanged)
    Q_PROPERTY(
        bool keepsSecretsInKeyring READ keepsSecretsInKeyring NOTIFY keepsSecretsInKeyringChanged)
    Q_PROPERTY(bool secretsReadable READ secretsReadable NOTIFY secretsReadableChanged)
    Q_PROPERTY(QString spokenRevealedPIN READ spokenRevealedPIN NOTIFY revealedPINChanged)
    Q_PROPERTY(QString scrollingError READ scrollingError NOTIFY scrollingErrorChanged)
    Q_PROPERTY(QString advertisedName READ advertisedName NOTIFY advertisingChanged)
    Q_PROPERTY(QString advertisingWarning READ advertisingWarning NOTIFY advertisingChanged)
    Q_PROPERTY(bool receiverAnswering READ receiverAnswering NOTIFY receiverAnsweringChanged)

  public:
    /// What the receiver is doing. The cases start with a capital, as QML reads an enum's
    /// values only then: `ReceiverBridge.Connected`.
    enum class StatusKind { Connected, Failed, Stopped, Waiting };
    Q_ENUM(StatusKind)

    /// `now` is the wall clock in Unix seconds; `readPIN` the stored PIN, or empty.
    ReceiverBridge(ReceiverClient& client, std::function<double()> now,
                   std::function<QString()> readPIN, QObject* parent = nullptr);
    ~ReceiverBridge() override;

    StatusKind statusKind() const;
    QString statusDeviceID() const;
    QString statusDeviceName() const;
    QString statusMessage() const;
    bool hasConnectionPIN() const;
    QString connectionPIN() const;
    /// The stored PIN's length, for a view's room: read and wiped, never handed out.
    int connectionPINLength() const;
    /// Kept in step with the receiver's list; owned by the bridge.
    TrustedDeviceListModel* trustedDevices() { return &trustedDevices_; }
    /// The PIN while a view reveals it (`revealPIN`), else empty; and the same spoken digit
    /// by digit. `hidePIN` overwrites both where they lie, so the copies the views made of them
    /// (which share their characters) hold the PIN no longer. The views get the spoken form
    /// only; the digits are painted from the bridge's string (RevealedPINText), and the PIN
    /// itself is no property at all, so that no script copies it.
    QString revealedPIN() const { return revealedPIN_; }
    /// The same, not copied: for the item that paints it (RevealedPINText).
    const QString& revealedPINText() const { return revealedPIN_; }
    QString spokenRevealedPIN() const { return spokenRevealedPIN_; }
    Q_INVOKABLE void revealPIN();
    Q_INVOKABLE void hidePIN();
    bool hasAccessibilityPermission() const;
    double inputEventCount() const;
    bool hasReceivedInput() const { return inputEventCount() >= 1; }
    bool invertIncomingScrolling() const;
    void setInvertIncomingScrolling(bool invert);
    /// Why the last change of the scrolling setting was not kept; empty after one that was.
    QString scrollingError() const { return scrollingError_; }
    /// A window stays open for the view until the receiver closes it; between its end time
    /// and that closing the countdown reads 0.
    bool isPairingWindowOpen() const { return hasPairingWindowEnd(); }
    bool hasPairingWindowEnd() const;
    /// Unix seconds; 0 when there is no end time.
    double pairingWindowEndsAt() const;
    bool keepsSecretsInKeyring() const;
    /// False while the receiver cannot read its secret store (a locked keyring): the window
    /// then shows neither a PIN nor PIN setup.
    bool secretsReadable() const;
    /// The name phones list for this computer; empty while it is not advertised.
    QString advertisedName() const;
    /// Why phones cannot find this computer and what to do, in the user's words; empty unless
    /// the receiver says advertising is unavailable.
    QString advertisingWarning() const;

    /// The wall clock, in Unix seconds.
    Q_INVOKABLE double now() const { return now_(); }

    /// False from a call the receiver left unanswered (it is stopped or stuck) until it
    /// answers again.
    bool receiverAnswering() const { return client_.isAnswering(); }

    Q_INVOKABLE void start() { client_.start(); }
    /// The answer comes as pairingWindowAnswered.
    Q_INVOKABLE void openPairingWindow();
    Q_INVOKABLE void closePairingWindow() { client_.closePairingWindow(); }
    /// The answer comes as connectionPINSaveAnswered.
    Q_INVOKABLE void saveConnectionPIN(const QString& pin);
    Q_INVOKABLE bool isAcceptablePIN(const QString& pin) const;
    Q_INVOKABLE void forgetDevice(const QString& id) { client_.forgetDevice(id); }
    Q_INVOKABLE void forgetAllDevices() { client_.forgetAllDevices(); }
    Q_INVOKABLE void requestAccessibilityPermission() { client_.requestPointerPermission(); }
    Q_INVOKABLE void refreshAccessibilityPermission() { client_.refreshPointerPermission(); }
    /// Ends the background receiver; the window closes when it has gone.
    Q_INVOKABLE void quitReceiver() { client_.quit(); }

  Q_SIGNALS:
    void statusChanged();
    void connectionPINChanged();
    void hasAccessibilityPermissionChanged();
    void inputEventCountChanged();
    void hasReceivedInputChanged();
    void invertIncomingScrollingChanged();
    void pairingWindowChanged();
    void keepsSecretsInKeyringChanged();
    void secretsReadableChanged();
    void advertisingChanged();
    void scrollingErrorChanged();
    void revealedPINChanged();
    void receiverAnsweringChanged();
    /// The receiver's answer to openPairingWindow(): `problem` is empty when it answered (not
    /// opened: no valid PIN is stored), else what the window says instead.
    void pairingWindowAnswered(bool opened, const QString& problem);
    /// The same for saveConnectionPIN().
    void connectionPINSaveAnswered(bool saved, const QString& problem);

  private:
    void take(const QVariantMap& changed);
    QVariant value(QLatin1String name) const;
    void reloadTrustedDevices();
    void setScrollingError(const QString& message);

    ReceiverClient& client_;
    std::function<double()> now_;
    std::function<QString()> readPIN_;
    QVariantMap values_;
    TrustedDeviceListModel trustedDevices_;
    QString scrollingError_;
    QString revealedPIN_;
    QString spokenRevealedPIN_;
};

}  // namespace nimbletrace
