// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/secret_file/UniqueFileDescriptor.hpp"

#include <unistd.h>

#include <utility>

namespace nimbletrace {

UniqueFileDescriptor::~UniqueFileDescriptor() {
    close();
}

UniqueFileDescriptor::UniqueFileDescriptor(UniqueFileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

UniqueFileDescriptor& UniqueFileDescriptor::operator=(UniqueFileDescriptor&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool UniqueFileDescriptor::close() {
    if (fd_ < 0) {
        return true;
    }
    // Linux releases the descriptor even when close reports EINTR, so it is never retried.
    return ::close(std::exchange(fd_, -1)) == 0;
}

}  // namespace nimbletrace
