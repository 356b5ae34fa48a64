#pragma once

#include <optional>
#include <string>

#include "ports/PointerPermission.hpp"

namespace nimbletrace {

/// On X11 any client that reaches the display may post fake input through XTEST: the permission
/// is granted when the display opens and offers the extension. Main thread only.
class X11PointerPermission final : public PointerPermission {
  public:
    /// `displayName` absent: the display $DISPLAY names.
    explicit X11PointerPermission(std::optional<std::string> displayName = std::nullopt);

    /// Connects afresh each time, so a server that went away or came back is seen at once.
    bool isGranted() override;

    /// X has no consent to ask for; the read that follows a request shows the current answer.
    void request() override;

  private:
    std::optional<std::string> displayName_;
};

}  // namespace nimbletrace
