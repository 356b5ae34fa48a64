#pragma once

#include <cstdint>
#include <span>

namespace nimbletrace {

/// Fills bytes from the system's cryptographic random source; false when it cannot.
bool fillSecureRandom(std::span<std::uint8_t> bytes);

}  // namespace nimbletrace
