// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/ReceiverInstanceLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/ApplicationIdentifier.hpp"

namespace nimbletrace {

// Holds an exclusive flock on a file in the user's runtime folder for as long as the object owns
// its descriptor. A take either returns a lock with an open descriptor or one with -1 and an
// outcome that says why. Moves hand the descriptor on, so one object at a time closes it. The file
// itself stays behind, because only the flock on it counts.
ReceiverInstanceLock::ReceiverInstanceLock() = default;

ReceiverInstanceLock::~ReceiverInstanceLock() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

// The source is left with -1, so its destructor does not close the descriptor and drop the lock.
ReceiverInstanceLock::ReceiverInstanceLock(ReceiverInstanceLock&& other) noexcept
    : outcome_(other.outcome_),
      path_(std::move(other.path_)),
      descriptor_(std::exchange(other.descriptor_, -1)) {}

// Closes its own descriptor first, so assigning an empty lock releases the one held.
ReceiverInstanceLock& ReceiverInstanceLock::operator=(ReceiverInstanceLock&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        outcome_ = other.outcome_;
        path_ = std::move(other.path_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

ReceiverInstanceLock ReceiverInstanceLock::take() {
    ReceiverInstanceLock lock;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return lock;
    }
    lock.path_ = std::string(runtime) + '/' + std::string(applicationIdentifier) + ".lock";
    // Never through a link another user planted; close-on-exec so no child keeps it held.
    const int descriptor =
        ::open(lock.path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (descriptor < 0) {
        return lock;
    }
    // LOCK_NB makes this fail at once with EWOULDBLOCK if the lock is held elsewhere; any other
    // error counts as unavailable.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Read before the close, which may overwrite errno.
        const bool held = errno == EWOULDBLOCK;
        ::close(descriptor);
        lock.outcome_ = held ? Outcome::heldByOther : Outcome::unavailable;
        return lock;
    }
    lock.descriptor_ = descriptor;
    lock.outcome_ = Outcome::held;
    return lock;
}

}  // namespace nimbletrace
