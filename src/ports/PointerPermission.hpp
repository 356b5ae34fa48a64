#pragma once

namespace nimbletrace {

/// Whether this process may post pointer events.
class PointerPermission {
  public:
    virtual ~PointerPermission() = default;

    /// Reads the permission now.
    virtual bool isGranted() = 0;

    /// Asks the system to let the user grant the permission; the answer comes later.
    virtual void request() = 0;
};

}  // namespace nimbletrace
