// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <memory>

#include "adapters/tls_asio/NetworkThread.hpp"
#include "ports/DescriptorWatcher.hpp"
#include "ports/Scheduler.hpp"

namespace nimbletrace {

/// Descriptor readiness for a main thread that has no way to watch descriptors itself: the
/// network thread waits (on its own duplicate of the descriptor, so closing the original
/// never races it) and posts each readiness to the main thread, waiting again only once the
/// main thread has acted on it. It costs a thread hand-off per readiness; a main loop that
/// can watch descriptors (QtDescriptorWatcher) avoids that.
class NetworkThreadDescriptorWatcher final : public DescriptorWatcher {
  public:
    NetworkThreadDescriptorWatcher(Scheduler& scheduler, std::shared_ptr<NetworkThread> network)
        : scheduler_(scheduler), network_(std::move(network)) {}

    std::unique_ptr<DescriptorWatch> watch(int descriptor, std::function<void()> ready) override;

  private:
    Scheduler& scheduler_;
    std::shared_ptr<NetworkThread> network_;
};

}  // namespace nimbletrace
