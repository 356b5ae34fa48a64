#pragma once

#include <ostream>

#include "core/protocol/InputMessage.hpp"

namespace nimbletrace {

/// Lets GoogleTest show a message as its JSON in failure output.
inline void PrintTo(const InputMessage& message, std::ostream* stream) {
    *stream << message.encode();
}

}  // namespace nimbletrace
