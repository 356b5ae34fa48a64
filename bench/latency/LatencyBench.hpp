// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchTlsSession.hpp"
#include "LatencyBenchOptions.hpp"

struct _XDisplay;

namespace nimbletrace::bench {

class XMotionObserver;

/// nimbletrace-latency-bench: the time from a controller's write of a move to the
/// pointer motion a separate X client sees, against the X server's own floor (XTest motion
/// injected and seen on the same display) in the same run; resume time; the receiver's CPU
/// per move and resident memory; and moves while 8 other clients handshake in a loop.
class LatencyBench {
  public:
    LatencyBench(const LatencyBenchOptions& options, BenchTlsSession::Credential credential,
                 std::string token);
    ~LatencyBench();

    /// Prints the tables; the process's exit status.
    int run();

    enum class Source { floor, controller, flooded };

    struct Series {
        Source source = Source::floor;
        int rate = 0;
        std::vector<double> latencies;  // microseconds, of the moves that were seen
        int lost = 0;
        int misplaced = 0;
        std::optional<double> receiverCpuPerMove;  // microseconds
        int handshakes = 0;                        // by the flooding clients
    };

  private:
    struct Run {
        std::vector<Series> series;
        std::vector<double> resumeMilliseconds;
        std::optional<std::uint64_t> residentKilobytes;
        std::optional<std::uint64_t> anonymousKilobytes;
    };

    std::optional<Run> measureRun();
    std::optional<Series> measureSeries(Source source, int rate);
    std::unique_ptr<BenchTlsSession> resumedSession();
    bool placePointerAtStart();
    void printRun(int number, const Run& run) const;
    void printSummary(const std::vector<Run>& runs) const;

    LatencyBenchOptions options_;
    BenchTlsSession::Credential credential_;
    std::string resumeLine_;
    std::unique_ptr<XMotionObserver> observer_;
    _XDisplay* injector_ = nullptr;
};

}  // namespace nimbletrace::bench
