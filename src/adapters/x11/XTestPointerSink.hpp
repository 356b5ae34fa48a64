#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "adapters/x11/WheelStepAccumulator.hpp"
#include "ports/PointerSink.hpp"

// Xlib's connection type, named without including Xlib.h (see XTestDisplay.hpp).
struct _XDisplay;

namespace nimbletrace {

class XTestDisplayOwner;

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
/// Every call takes the connection from the display owner it shares with the pointer permission,
/// so a server that went away and came back is reached again on the next event; while none
/// answers, the location cannot be read and events go nowhere.
///
/// Main thread only, like the core that calls it.
class XTestPointerSink final : public PointerSink {
  public:
    /// A sink with a display owner of its own, connected to `displayName` (nullptr: the one
    /// $DISPLAY names); nullptr when the display cannot be opened or does not offer XTEST.
    static std::unique_ptr<XTestPointerSink> open(const char* displayName = nullptr);

    /// Posts on `display`'s connection, whether or not it can be reached now.
    explicit XTestPointerSink(std::shared_ptr<XTestDisplayOwner> display);
    ~XTestPointerSink() override;

    std::optional<PointerLocation> currentLocation() override;
    void move(PointerLocation target, PointerDelta delta) override;
    void press(PointerButton button) override;
    void release(PointerButton button) override;
    void scroll(std::int32_t vertical, std::int32_t horizontal) override;

  private:
    /// The connection to post on; nullptr while no server can be reached.
    _XDisplay* postingConnection();
    std::optional<PointerLocation> serverLocation();
    void moveTo(_XDisplay* display, PointerLocation target);
    static void sendButton(_XDisplay* display, unsigned int xButton, bool press);
    static void sendWheelSteps(_XDisplay* display, std::int32_t steps, unsigned int positiveButton,
                               unsigned int negativeButton);

    std::shared_ptr<XTestDisplayOwner> display_;
    std::optional<PointerLocation> placedLocation_;
    WheelStepAccumulator verticalWheel_;
    WheelStepAccumulator horizontalWheel_;
};

}  // namespace nimbletrace
