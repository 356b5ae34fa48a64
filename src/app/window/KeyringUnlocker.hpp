// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

namespace nimbletrace {

/// "Unlock keyring": asks the Secret Service to unlock the collection behind its default
/// alias, where the receiver keeps its secrets. The service asks for the password in a prompt
/// of its own; this window never sees it. Every call is asynchronous.
class KeyringUnlocker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isAsking READ isAsking NOTIFY isAskingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

  public:
    /// On the session bus.
    explicit KeyringUnlocker(QObject* parent = nullptr);
    explicit KeyringUnlocker(QDBusConnection connection, QObject* parent = nullptr);

    /// Whether a request is under way (the service's prompt may be showing).
    bool isAsking() const { return isAsking_; }
    /// Why the last request failed; empty otherwise (also when the prompt was dismissed).
    QString errorMessage() const { return errorMessage_; }

    Q_INVOKABLE void unlock();

  Q_SIGNALS:
    void isAskingChanged();
    void errorMessageChanged();
    /// The request ended: the collection is unlocked, or it is not (dismissed, failed).
    void finished(bool unlocked);

  private Q_SLOTS:
    void promptCompleted(bool dismissed, const QDBusVariant& result);

  private:
    void unlockCollection(const QDBusObjectPath& collection);
    void showPrompt(const QDBusObjectPath& prompt);
    void finish(bool unlocked, const QString& error = {});

    QDBusConnection connection_;
    QString promptPath_;
    bool isAsking_ = false;
    QString errorMessage_;
};

}  // namespace nimbletrace
