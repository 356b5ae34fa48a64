#pragma once

#include <memory>

// Xlib's connection type, named without including Xlib.h, whose macros (None, Bool, Status...)
// clash with other headers.
struct _XDisplay;

namespace nimbletrace {

/// One Xlib connection to an X display that offers the XTEST extension.
///
/// Xlib's default handlers end the whole process on any protocol error and when the server goes
/// away (the session ends, the server crashes). Neither may take the receiver down: protocol
/// errors on this connection are swallowed, because fake input has nobody to report them to, and
/// a lost server only marks the connection lost, after which its owner stops using it.
///
/// Main thread only.
class XTestDisplay {
  public:
    /// Connects to `displayName` (nullptr: the one $DISPLAY names); nullptr when the display
    /// cannot be opened or does not offer XTEST.
    static std::unique_ptr<XTestDisplay> open(const char* displayName);

    ~XTestDisplay();
    XTestDisplay(const XTestDisplay&) = delete;
    XTestDisplay& operator=(const XTestDisplay&) = delete;

    _XDisplay* handle() const { return display_; }

    /// True once the connection to the server broke; nothing sent after that arrives anywhere.
    bool isLost() const { return lost_; }

    /// Reads whatever the server has sent, without waiting, and drops it (this connection asks
    /// for no events). A server that went away shows here as the end of its input, which marks
    /// the connection lost: a check that costs one read and no round trip. True while not lost.
    bool readsWithoutLoss();

  private:
    explicit XTestDisplay(_XDisplay* display);
    static void markLost(_XDisplay* display, void* self);

    _XDisplay* display_;
    bool lost_ = false;
};

}  // namespace nimbletrace
