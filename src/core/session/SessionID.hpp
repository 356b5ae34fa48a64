#pragma once

#include <cstdint>

namespace nimbletrace {

/// Identity of one live ReceiverSession: drawn from a process-wide counter, so two sessions
/// never share one, even after the first has ended.
using SessionID = std::uint64_t;

}  // namespace nimbletrace
