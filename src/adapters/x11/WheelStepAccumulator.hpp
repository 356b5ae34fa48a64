#pragma once

#include <cstdint>

namespace nimbletrace {

/// Turns pixel scroll amounts of one axis into whole wheel steps, carrying what is left over so
/// that slow scrolling still scrolls.
class WheelStepAccumulator {
  public:
    /// One X wheel step is one notch, which the common toolkits (Qt, GTK, Chromium, Firefox)
    /// scroll by about three lines, some 50 pixels of content. The controller's amounts are
    /// content pixels, so 50 pixels per step keeps the content moving about as far as the finger.
    static constexpr std::int64_t pixelsPerStep = 50;

    /// Ten notches already scroll most of a screen; a larger amount in one call is a flood, and
    /// turning it all into button clicks would keep the server busy long after the swipe.
    static constexpr std::int64_t maximumStepsPerCall = 10;

    /// Adds `pixels` and answers the whole steps to send now, signed like `pixels`. Steps past
    /// the maximum are dropped; a change of direction drops what the other direction had saved,
    /// so reversing answers at once.
    std::int32_t add(std::int32_t pixels);

  private:
    std::int64_t remainder_ = 0;
};

}  // namespace nimbletrace
