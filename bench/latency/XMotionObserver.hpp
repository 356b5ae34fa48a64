// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay;

namespace nimbletrace::bench {

/// A separate X client that watches the pointer: XInput2 motion of the master pointer on the
/// root window, each event stamped on the steady clock as soon as its bytes are read from the
/// X connection. Runs its own thread.
class XMotionObserver {
  public:
    struct Motion {
        std::chrono::steady_clock::time_point seen;
        int x = 0;
        int y = 0;
    };

    /// Nothing, with `errorText` set, when the display cannot be opened or lacks XInput2.
    static std::unique_ptr<XMotionObserver> open(std::string& errorText);
    ~XMotionObserver();
    XMotionObserver(const XMotionObserver&) = delete;
    XMotionObserver& operator=(const XMotionObserver&) = delete;

    /// Every motion seen since the last call.
    std::vector<Motion> take();

  private:
    XMotionObserver(_XDisplay* display, int opcode, int wakeRead, int wakeWrite);
    void run();
    void readEvents(std::chrono::steady_clock::time_point seen);

    _XDisplay* display_;
    int opcode_;
    int wakeRead_;
    int wakeWrite_;
    std::mutex mutex_;
    std::vector<Motion> seen_;
    std::thread thread_;
};

}  // namespace nimbletrace::bench
