#pragma once

#include <cstdint>
#include <optional>

namespace nimbletrace {

/// The button a controller holds down, so it can be released if the session ends mid-drag.
struct HeldMouseButton {
    std::optional<std::int64_t> button;
};

}  // namespace nimbletrace
