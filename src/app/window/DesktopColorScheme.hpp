// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <optional>

namespace nimbletrace {

/// Whether the desktop wants a dark or a light appearance, watched for changes. In order:
/// the NIMBLETRACE_APPEARANCE environment variable ("dark" or "light", for tests), the desktop
/// portal's `org.freedesktop.appearance` `color-scheme` setting (1 dark, 2 light, 0 no
/// preference), and the Qt palette's window colour.
class DesktopColorScheme : public QObject {
    Q_OBJECT

  public:
    explicit DesktopColorScheme(QObject* parent = nullptr);

    bool prefersDark() const { return prefersDark_; }

    /// The portal's value as a preference: dark, light or none.
    static std::optional<bool> darkFromPortalValue(uint value);

  Q_SIGNALS:
    void prefersDarkChanged(bool dark);

  private Q_SLOTS:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

  private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void readPortal();
    void applyPortalValue(const QVariant& value);
    void update();
    static bool qtPaletteIsDark();

    std::optional<bool> override_;
    std::optional<bool> portal_;
    bool prefersDark_ = false;
};

}  // namespace nimbletrace
