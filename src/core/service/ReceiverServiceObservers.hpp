// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <vector>

#include "core/service/ReceiverServiceObserver.hpp"

namespace nimbletrace {

/// The observers of one service, told in the order they were added. An observer may remove
/// itself (or add another) while it is told: each telling goes to those there when it began.
class ReceiverServiceObservers {
  public:
    void add(ReceiverServiceObserver& observer) { observers_.push_back(&observer); }
    void remove(ReceiverServiceObserver& observer) { std::erase(observers_, &observer); }

    template <typename Tell>
    void tell(const Tell& tell) const {
        for (auto* observer : std::vector(observers_)) {
            tell(*observer);
        }
    }

  private:
    std::vector<ReceiverServiceObserver*> observers_;
};

}  // namespace nimbletrace
