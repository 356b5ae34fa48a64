// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <string>
#include <utility>

#include "ports/PointerPermission.hpp"
#include "ports/PointerSink.hpp"

namespace nimbletrace {

/// The pointer when none can be driven (`--pointer none`, or no X display offering XTEST):
/// the permission reads as not granted, so the service counts input and posts nothing.
class DisabledPointer : public PointerSink, public PointerPermission {
  public:
    explicit DisabledPointer(std::string reason) : reason_(std::move(reason)) {}

    void move(PointerDelta) override {}
    bool press(PointerButton) override { return false; }
    bool release(PointerButton) override { return false; }
    void scroll(ScrollAmount) override {}
    void endScroll() override {}
    bool isGranted() override { return false; }
    void request() override {}
    std::string unavailableReason() const override { return "backend none: " + reason_; }

  private:
    std::string reason_;
};

}  // namespace nimbletrace
