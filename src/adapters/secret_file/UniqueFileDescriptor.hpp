// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

namespace nimbletrace {

/// Owns one open file descriptor and closes it once.
class UniqueFileDescriptor {
  public:
    UniqueFileDescriptor() = default;
    explicit UniqueFileDescriptor(int fd) : fd_(fd) {}
    ~UniqueFileDescriptor();

    UniqueFileDescriptor(UniqueFileDescriptor&& other) noexcept;
    UniqueFileDescriptor& operator=(UniqueFileDescriptor&& other) noexcept;
    UniqueFileDescriptor(const UniqueFileDescriptor&) = delete;
    UniqueFileDescriptor& operator=(const UniqueFileDescriptor&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

    /// Closes now and reports whether the close succeeded; a failed close of a written file
    /// can mean lost data.
    bool close();

  private:
    int fd_ = -1;
};

}  // namespace nimbletrace
