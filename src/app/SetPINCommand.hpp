#pragma once

#include <istream>
#include <ostream>

#include "ports/SecretItemAccess.hpp"

namespace nimbletrace {

/// `--set-pin`: reads one line and saves it as the Connection PIN. Exit code 0 on success,
/// 1 with a message on standard error otherwise. The PIN is never echoed or printed.
class SetPINCommand {
  public:
    static constexpr const char* rulesMessage =
        "Use 8–12 unpredictable digits; avoid repeated or sequential patterns.";
    static constexpr const char* saveFailureMessage =
        "Nimbletrace Receiver could not save this PIN. Try again.";

    static int run(SecretItemAccess& items, std::istream& in, std::ostream& errors);
};

}  // namespace nimbletrace
