/*
 * Divides accumulated pixels into wheel steps, keeping the signed remainder for the next call.
 */
#include "adapters/x11/WheelStepAccumulator.hpp"

#include <algorithm>

namespace nimbletrace {

std::int32_t WheelStepAccumulator::add(std::int32_t pixels) {
    const bool reversing = (remainder_ < 0 && pixels > 0) || (remainder_ > 0 && pixels < 0);
    if (reversing) {
        remainder_ = 0;
    }
    // With 30 saved, adding 45 gives 75: one step, 25 kept.
    const std::int64_t total = remainder_ + pixels;
    remainder_ = total % pixelsPerStep;
    const std::int64_t steps = total / pixelsPerStep;
    return static_cast<std::int32_t>(std::clamp(steps, -maximumStepsPerCall, maximumStepsPerCall));
}

}  // namespace nimbletrace
