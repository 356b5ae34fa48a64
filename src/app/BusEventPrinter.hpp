// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <map>
#include <ostream>
#include <string>

namespace nimbletrace {

/// `watch`: prints the running receiver's event lines ("listening <port>", "status ...",
/// "pairing open|closed") from its PropertiesChanged signals, each line only when it differs
/// from the one last printed of its kind.
class BusEventPrinter : public QObject {
    Q_OBJECT

  public:
    /// `verbose`: a line per connection too, as serve --verbose prints them.
    explicit BusEventPrinter(std::ostream& out, bool verbose = false);

    /// Takes in property values (all of them at the start, then those that changed) and
    /// prints what they change.
    void show(const QVariantMap& values);

  public Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);
    void sessionAuthenticated(const QString& peer, double handshakeSeconds);
    void sessionEnded(const QString& reason, bool wasAuthorized, const QString& peer);

  private:
    void print(const std::string& kind, const std::string& line);

    std::ostream& out_;
    const bool verbose_;
    QVariantMap values_;
    std::map<std::string, std::string> printed_;
};

}  // namespace nimbletrace
