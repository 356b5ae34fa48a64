#pragma once

#include <string_view>

namespace nimbletrace {

/// Reverse-DNS prefix of every secret item's service name, and the name of the data folder.
inline constexpr std::string_view applicationIdentifier = "io.nimbletrace.receiver";

}  // namespace nimbletrace
