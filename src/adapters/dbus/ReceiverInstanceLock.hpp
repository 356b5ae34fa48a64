// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>

namespace nimbletrace {

/// The lock beside the bus name that keeps one receiver per user: an exclusive flock on
/// $XDG_RUNTIME_DIR/io.nimbletrace.receiver.lock, held for the life of the process. It also
/// holds while the receiver has lost the session bus and with it the name, so a start meanwhile
/// does not make a second receiver with the same identity and store. The kernel releases it
/// when the process ends, however it ends.
class ReceiverInstanceLock {
  public:
    enum class Outcome {
        held,         // this process holds it
        heldByOther,  // another process holds it: a receiver runs
        unavailable,  // no runtime folder, or the file cannot be opened: the name alone guards
    };

    ReceiverInstanceLock();
    ~ReceiverInstanceLock();
    ReceiverInstanceLock(const ReceiverInstanceLock&) = delete;
    ReceiverInstanceLock& operator=(const ReceiverInstanceLock&) = delete;
    ReceiverInstanceLock(ReceiverInstanceLock&& other) noexcept;
    ReceiverInstanceLock& operator=(ReceiverInstanceLock&& other) noexcept;

    /// Tries once, without waiting.
    static ReceiverInstanceLock take();

    Outcome outcome() const { return outcome_; }
    const std::string& path() const { return path_; }

  private:
    Outcome outcome_ = Outcome::unavailable;
    std::string path_;
    int descriptor_ = -1;
};

}  // namespace nimbletrace
