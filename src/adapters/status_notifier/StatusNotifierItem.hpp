// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <functional>

#include "adapters/status_notifier/StatusIconAppearance.hpp"
#include "adapters/status_notifier/StatusNotifierPixmap.hpp"
#include "adapters/status_notifier/StatusNotifierToolTip.hpp"
#include "core/ApplicationIdentifier.hpp"

namespace nimbletrace {

/// The receiver's org.kde.StatusNotifierItem: what a panel's tray shows for it and where its
/// menu is. Each New* signal goes out only when its value really changed. Main thread only.
class StatusNotifierItem : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(nimbletrace::StatusNotifierPixmapList IconPixmap READ noPixmaps)
    Q_PROPERTY(QString OverlayIconName READ noIconName)
    Q_PROPERTY(nimbletrace::StatusNotifierPixmapList OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ attentionIconName)
    Q_PROPERTY(nimbletrace::StatusNotifierPixmapList AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ noIconName)
    Q_PROPERTY(nimbletrace::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

  public:
    static constexpr const char* objectPath = "/StatusNotifierItem";
    static constexpr const char* applicationName = "Nimbletrace Receiver";

    /// `activate` opens the window; `menuPath` is where the menu is exported;
    /// `iconThemePath` is a folder of icon themes to look in first, or empty.
    StatusNotifierItem(std::function<void()> activate, QString menuPath, QString iconThemePath);

    /// Shows `appearance`, announcing what changed.
    void show(const StatusIconAppearance& appearance);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const {
        return QString::fromLatin1(applicationIdentifier.data(),
                                   static_cast<qsizetype>(applicationIdentifier.size()));
    }
    QString title() const;
    QString status() const;
    int windowId() const { return 0; }
    QString iconThemePath() const { return iconThemePath_; }
    QString iconName() const { return appearance_.iconName; }
    QString attentionIconName() const;
    StatusNotifierToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(menuPath_); }
    QString noIconName() const { return {}; }
    StatusNotifierPixmapList noPixmaps() const { return {}; }

  public Q_SLOTS:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString& orientation);

  Q_SIGNALS:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewAttentionIcon();
    Q_SCRIPTABLE void NewOverlayIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString& status);

  private:
    std::function<void()> activate_;
    QString menuPath_;
    QString iconThemePath_;
    StatusIconAppearance appearance_;
};

}  // namespace nimbletrace
