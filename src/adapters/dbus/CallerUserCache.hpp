// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace nimbletrace {

/// The user ID behind each caller of the bus object, by its unique bus name. The first call
/// of a name asks the bus daemon without waiting for the answer (GetConnectionUnixUser); later
/// calls of that name are answered from here, so no call holds up the main thread. A unique
/// name is never given out twice, so an entry stays right until the name leaves the bus, when
/// it is dropped (NameOwnerChanged). Main thread only.
class CallerUserCache : public QObject {
    Q_OBJECT

  public:
    using Answer = std::function<void(std::optional<uint> uid)>;

    explicit CallerUserCache(QDBusConnection connection);

    /// Calls `answer` with the sender's user ID (nothing when the bus does not know it): at
    /// once when known, else when the bus answers, in the order the calls came.
    void lookUp(const QString& sender, Answer answer);

    qsizetype size() const { return uids_.size(); }

  private Q_SLOTS:
    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

  private:
    void ask(const QString& sender);
    void settle(const QString& sender, std::optional<uint> uid);

    QDBusConnection connection_;
    QHash<QString, uint> uids_;
    QHash<QString, std::vector<Answer>> waiting_;
};

}  // namespace nimbletrace
