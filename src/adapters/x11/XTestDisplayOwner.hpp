#pragma once

#include <memory>
#include <optional>
#include <string>

namespace nimbletrace {

class XTestDisplay;

/// The one X connection that the pointer sink and the pointer permission share, so that the
/// permission reads as granted exactly while the sink can post.
///
/// X servers come and go under a running receiver: the session logs out and in again, the
/// server crashes and is restarted. A connection the server dropped is replaced by a fresh one
/// the next time the sink or the permission asks for it, so both follow the new server; while
/// no server answers, both see that nothing can be posted.
///
/// Main thread only.
class XTestDisplayOwner {
  public:
    /// `displayName` absent: the display $DISPLAY names. Connects at the first use.
    explicit XTestDisplayOwner(std::optional<std::string> displayName = std::nullopt);
    ~XTestDisplayOwner();
    XTestDisplayOwner(const XTestDisplayOwner&) = delete;
    XTestDisplayOwner& operator=(const XTestDisplayOwner&) = delete;

    /// The connection to post on, reopened first when the last one was lost; nullptr while the
    /// display cannot be reached or does not offer XTEST. Sends nothing to a live connection, so
    /// a server that went away is noticed only once something is sent to it.
    XTestDisplay* display();

    /// Like display(), but first makes a round trip on a connection that looks alive, so a server
    /// that went away while nothing was sent is noticed now and a new one is tried.
    XTestDisplay* checkedDisplay();

  private:
    std::optional<std::string> displayName_;
    std::unique_ptr<XTestDisplay> display_;
};

}  // namespace nimbletrace
