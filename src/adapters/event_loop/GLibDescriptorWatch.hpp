// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>

#include "ports/DescriptorWatcher.hpp"

typedef struct _GSource GSource;

namespace nimbletrace {

/// A descriptor watch as a source of GLib's default main context, which Qt's event loop runs on
/// the main thread when Qt uses its GLib event dispatcher. A ready descriptor is called back
/// straight from GLib's dispatch; a QSocketNotifier would go through Qt's event and signal
/// delivery, about a thousand instructions at every controller message. Main thread only.
class GLibDescriptorWatch final : public DescriptorWatch {
  public:
    /// Whether the calling thread's Qt event loop dispatches GLib's default main context: only
    /// then does a watch of this kind ever call back.
    static bool canServeThisThread();

    GLibDescriptorWatch(int descriptor, std::function<void()> ready);
    ~GLibDescriptorWatch() override;
    GLibDescriptorWatch(const GLibDescriptorWatch&) = delete;
    GLibDescriptorWatch& operator=(const GLibDescriptorWatch&) = delete;

    void setInterest(bool read, bool write) override;

  private:
    struct Source;

    const int descriptor_;
    Source* source_;
    void* tag_ = nullptr;  // GLib's handle of the descriptor while any interest holds
};

}  // namespace nimbletrace
