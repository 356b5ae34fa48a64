// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "app/window/ReceiverBridge.hpp"

namespace nimbletrace {

/// The texts the window derives from values: countdown, spoken PIN, device dates in the
/// user's locale. Published to QML as the singleton `ViewText`.
class ViewText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    /// "Closes in N seconds": the time left rounded up to whole seconds, 0 once it is below 1.
    /// Times are Unix seconds.
    Q_INVOKABLE static QString countdownText(double endsAt, double now);

    /// The PIN's characters joined by ", " so a screen reader says them one by one.
    Q_INVOKABLE static QString spokenPIN(const QString& pin);

    /// The date in the user's locale's abbreviated style (month name short, day, year; no
    /// time).
    Q_INVOKABLE static QString abbreviatedDate(double unixSeconds);

    /// The status headline for the status kind the bridge publishes, worded where the status
    /// icon's title is too, and translated in the context "StatusHeadline".
    Q_INVOKABLE static QString statusHeadline(bool hasConnectionPIN,
                                              nimbletrace::ReceiverBridge::StatusKind statusKind,
                                              bool isPairingWindowOpen);

    /// What an unacceptable PIN is told, the one text the command line's set-pin also gives;
    /// translated in the context of the PIN setup view.
    Q_INVOKABLE static QString pinRulesMessage();

    /// "Phones list this computer as “Desk”.", and the headline of the warning when phones
    /// cannot find it; the status icon says the same.
    Q_INVOKABLE static QString advertisedNameLine(const QString& name);
    Q_INVOKABLE static QString discoveryWarningHeadline();

    /// What the status panel says of a failure: a saved port that another program or user
    /// holds in the window's own words, with the free port the receiver named; any other
    /// message as it is.
    Q_INVOKABLE static QString failureDetail(const QString& message);

    /// How long ago `then` was, seen from `now`, in the user's locale: "5 minutes ago".
    Q_INVOKABLE static QString elapsedText(double then, double now);
};

}  // namespace nimbletrace
