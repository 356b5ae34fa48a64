#pragma once

#include <string_view>

namespace nimbletrace {

/// Compares two secrets without an early exit, so the time taken does not tell an attacker
/// how many leading bytes were right. The length itself is not secret.
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace nimbletrace
