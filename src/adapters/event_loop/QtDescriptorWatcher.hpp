// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include "ports/DescriptorWatcher.hpp"

namespace nimbletrace {

/// Descriptor readiness from the Qt event loop of the main thread: a ready descriptor is served
/// in the same loop iteration that woke, with no other thread involved. Where Qt runs on GLib's
/// main loop (as it does unless told otherwise) the watch is a GLib source of its own
/// (GLibDescriptorWatch), elsewhere a pair of QSocketNotifiers.
class QtDescriptorWatcher final : public DescriptorWatcher {
  public:
    std::unique_ptr<DescriptorWatch> watch(int descriptor, std::function<void()> ready) override;
};

}  // namespace nimbletrace
