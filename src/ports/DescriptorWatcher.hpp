// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>
#include <memory>

namespace nimbletrace {

/// Interest in one file descriptor's readiness, held by the code that reads and writes it.
/// Destroying the handle ends the interest; no callback runs afterwards.
class DescriptorWatch {
  public:
    virtual ~DescriptorWatch() = default;
    /// Whether readiness to read, and to write, should call back. Both start off.
    virtual void setInterest(bool read, bool write) = 0;
};

/// Tells the main thread when a descriptor may be read or written without blocking. Callbacks
/// are level-triggered (they repeat while the descriptor stays ready and the interest holds),
/// run on the main thread, and mean only "try again": the callee reads or writes until it
/// would block, or stops sooner and is called again while the descriptor stays ready. Main thread
/// only, like everything it calls back.
class DescriptorWatcher {
  public:
    virtual ~DescriptorWatcher() = default;
    virtual std::unique_ptr<DescriptorWatch> watch(int descriptor, std::function<void()> ready) = 0;
};

}  // namespace nimbletrace
