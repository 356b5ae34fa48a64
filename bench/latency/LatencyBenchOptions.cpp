// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "LatencyBenchOptions.hpp"

#include <limits>

#include "ArgumentReader.hpp"

namespace nimbletrace::bench {
namespace {

// The bench's path of distinct points fits a 1280x800 screen up to this many moves.
constexpr int maximumMoves = 100000;
constexpr int maximumRuns = 100;

/// Walks the arguments once; each option either sets a field or gives the error to report.
class Parser {
  public:
    explicit Parser(const std::vector<std::string_view>& arguments) : reader_(arguments) {}

    ParsedLatencyBenchOptions parse() {
        while (reader_.hasNext() && !help_) {
            option(reader_.next());
        }
        if (help_) {
            return ParsedLatencyBenchOptions{std::nullopt, {}, true};
        }
        if (reader_.error().empty() && options_.port == 0) {
            reader_.fail("say which receiver: --port N (and --host HOST)");
        }
        if (!reader_.error().empty()) {
            return ParsedLatencyBenchOptions{std::nullopt, reader_.error(), false};
        }
        return ParsedLatencyBenchOptions{options_, {}, false};
    }

  private:
    void option(std::string_view argument) {
        if (argument == "--help" || argument == "-h") {
            help_ = true;
        } else if (argument == "--no-flood") {
            options_.flood = false;
        } else if (argument == "--host") {
            options_.host = reader_.value();
        } else if (argument == "--port") {
            options_.port = static_cast<std::uint16_t>(
                reader_.number(1, std::numeric_limits<std::uint16_t>::max(), "a port"));
        } else if (argument == "--token-file") {
            options_.tokenFile = reader_.value();
        } else if (argument == "--device-id") {
            options_.deviceID = reader_.value();
        } else if (argument == "--moves") {
            options_.moves = reader_.number(1, maximumMoves, "a count");
        } else if (argument == "--runs") {
            options_.runs = reader_.number(1, maximumRuns, "a count");
        } else if (argument == "--resumes") {
            options_.resumes = reader_.number(0, maximumMoves, "a count");
        } else if (argument == "--receiver-pid") {
            options_.receiverPid =
                reader_.number(1, std::numeric_limits<int>::max(), "a process ID");
        } else {
            reader_.fail("unknown option " + std::string(argument));
        }
    }

    controller::ArgumentReader reader_;
    LatencyBenchOptions options_;
    bool help_ = false;
};

}  // namespace

const char* const latencyBenchUsage =
    R"(Usage: nimbletrace-latency-bench --port N [options]

Measures the input path: the time from writing a move to the pointer motion another X client
sees on $DISPLAY, against the X server's own floor (the same motion injected through XTEST) in
the same run; the time a resume takes; the receiver's CPU time per move and its resident
memory (with --receiver-pid); and moves while 8 other clients complete TLS handshakes in a
loop. Each run prints a table; the last lines give medians and spreads over the runs and
whether the latency goals hold. bench/controller_latency.sh sets up a receiver to measure.

It resumes with a trust token: $NIMBLETRACE_TOKEN, or the first line of --token-file.

Options:
  --host HOST --port N  the receiver's address (--host defaults to 127.0.0.1)
  --token-file PATH   the file that holds the token (as nimbletrace-controller saves it)
  --device-id ID      deviceID of the resume messages (default: a random UUID)
  --moves N           moves per measured series (default 1000)
  --runs N            interleaved runs of every series (default 3)
  --resumes N         resumes timed per run (default 20)
  --receiver-pid PID  the receiver's process, for its CPU time and resident memory
  --no-flood          leave out the series with 8 clients handshaking in a loop
  --help, -h          show this text

Exit status: 0 when every run was measured, 1 when a run could not be, 2 on a usage error.
)";

ParsedLatencyBenchOptions parseLatencyBenchOptions(const std::vector<std::string_view>& arguments) {
    return Parser(arguments).parse();
}

}  // namespace nimbletrace::bench
