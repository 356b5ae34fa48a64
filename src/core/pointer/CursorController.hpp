#pragma once

#include <cstdint>
#include <optional>

#include "core/protocol/InputMessage.hpp"
#include "ports/PointerSink.hpp"

namespace nimbletrace {

/// Turns one accepted input message into pointer events: a relative move (a drag while a button
/// is held), a click, a button press or release, or a two-axis pixel scroll. The service owns one
/// and calls it on the main thread for the authorised session's input only.
class CursorController {
  public:
    explicit CursorController(PointerSink& sink);

    /// Acts on one message; `invertScrolling` flips both scroll axes. Kinds that carry no input
    /// (pair, resume, heartbeat) do nothing. A step whose pointer location cannot be read
    /// posts nothing and leaves the held button as it was.
    void handle(const InputMessage& message, bool invertScrolling);

    /// The button this controller last pressed and has not released since.
    std::optional<MouseButton> heldButton() const { return heldButton_; }

  private:
    void move(double dx, double dy);
    void click(MouseButton button);
    void press(MouseButton button);
    void release(MouseButton button);
    void postScroll(double x, double y);

    PointerSink& sink_;
    std::optional<MouseButton> heldButton_;
};

}  // namespace nimbletrace
