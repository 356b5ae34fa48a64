#pragma once

#include <optional>

#include "ports/WallInstant.hpp"

namespace nimbletrace {

/// When the current pairing window ends; nothing means closed. A window whose end has passed
/// counts as closed for every decision.
struct PairingWindow {
    std::optional<WallInstant> endsAt;

    bool isOpen(WallInstant now) const { return endsAt && now < *endsAt; }
    bool operator==(const PairingWindow&) const = default;
};

}  // namespace nimbletrace
