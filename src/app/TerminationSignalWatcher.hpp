// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace nimbletrace {

/// Turns SIGINT and SIGTERM into a call on the main thread. The signal handler only writes a
/// byte to a pipe (the one thing that is safe there); the event loop reads it. A signal the
/// process raised itself is not a request to quit: GLib raises SIGTERM when a shared session
/// bus connection with exit-on-close closes, and a bus restart must not end the receiver. It
/// is said on standard error and otherwise ignored; a person (kill, Ctrl+C) or the service
/// manager sends from another process.
class TerminationSignalWatcher : public QObject {
  public:
    explicit TerminationSignalWatcher(std::function<void()> onSignal);
    ~TerminationSignalWatcher() override;

    /// False when the pipe or the handlers could not be set up.
    bool isWatching() const { return notifier_ != nullptr; }

  private:
    void drain();

    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace nimbletrace
