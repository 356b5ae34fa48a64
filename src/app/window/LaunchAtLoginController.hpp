// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <memory>

#include "ports/AutostartEntry.hpp"

namespace nimbletrace {

/// The open-at-login setting: whether the autostart entry is enabled, and the text of the last
/// failed request. Signals only when a value really changes. Main thread only.
class LaunchAtLoginController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

  public:
    /// On the XDG autostart entry of the running program.
    explicit LaunchAtLoginController(QObject* parent = nullptr);
    explicit LaunchAtLoginController(std::unique_ptr<AutostartEntry> item,
                                     QObject* parent = nullptr);
    ~LaunchAtLoginController() override;

    bool isEnabled() const { return isEnabled_; }
    /// Empty while the last request succeeded.
    QString errorMessage() const { return errorMessage_; }

    /// Registers or unregisters; afterwards `isEnabled` is the autostart entry's actual state.
    Q_INVOKABLE void setEnabled(bool enabled);

  Q_SIGNALS:
    void isEnabledChanged();
    void errorMessageChanged();

  private:
    void setIsEnabled(bool enabled);
    void setErrorMessage(const QString& message);

    std::unique_ptr<AutostartEntry> item_;
    bool isEnabled_ = false;
    QString errorMessage_;
};

}  // namespace nimbletrace
