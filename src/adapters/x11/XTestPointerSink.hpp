#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "adapters/x11/WheelStepAccumulator.hpp"
#include "ports/PointerSink.hpp"

namespace nimbletrace {

class XTestDisplay;

/// Posts pointer events to an X server through the XTEST extension: motion to an absolute
/// target (the relative delta is not needed), the core buttons 1 to 3, and wheel steps as
/// buttons 4 to 7.
///
/// X places the pointer on whole pixels, while the controller moves it by fractions. The sink
/// remembers the fractional point it last placed the pointer at and reports that point as the
/// current location for as long as the server's pointer still sits on the pixel it was sent to;
/// so targets computed as "current location + delta" keep their fractions and many small moves
/// add up exactly. Once the pointer is elsewhere (the user moved the real mouse, or the server
/// held it at a screen edge), the server's position counts again.
///
/// Main thread only, like the core that calls it.
class XTestPointerSink final : public PointerSink {
  public:
    /// Connects to `displayName` (nullptr: the one $DISPLAY names); nullptr when the display
    /// cannot be opened or does not offer XTEST.
    static std::unique_ptr<XTestPointerSink> open(const char* displayName = nullptr);

    ~XTestPointerSink() override;

    std::optional<PointerLocation> currentLocation() override;
    void move(PointerLocation target, PointerDelta delta) override;
    void press(PointerButton button) override;
    void release(PointerButton button) override;
    void scroll(std::int32_t vertical, std::int32_t horizontal) override;

  private:
    explicit XTestPointerSink(std::unique_ptr<XTestDisplay> display);

    void postButton(PointerButton button, bool press);
    std::optional<PointerLocation> serverLocation();
    void moveTo(PointerLocation target);
    void sendButton(unsigned int xButton, bool press);
    void sendWheelSteps(std::int32_t steps, unsigned int positiveButton,
                        unsigned int negativeButton);

    std::unique_ptr<XTestDisplay> display_;
    std::optional<PointerLocation> placedLocation_;
    WheelStepAccumulator verticalWheel_;
    WheelStepAccumulator horizontalWheel_;
};

}  // namespace nimbletrace
