#pragma once

#include <cstdint>
#include <vector>

namespace nimbletrace {

/// Opaque bytes: secret item content, network payloads.
using Bytes = std::vector<std::uint8_t>;

}  // namespace nimbletrace
