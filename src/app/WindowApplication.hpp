#pragma once

#include "app/ReceiverOptions.hpp"

namespace nimbletrace {

/// The receiver with its window: the service on the platform's backends, shown and driven
/// by the QML views until the window closes or SIGINT or SIGTERM arrives.
class WindowApplication {
  public:
    /// The process's exit status.
    static int run(int argc, char** argv, const ReceiverOptions& options);
};

}  // namespace nimbletrace
