// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "LatencyBench.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <thread>

#include "ProcessUsage.hpp"
#include "XMotionObserver.hpp"
#include "core/protocol/InputMessage.hpp"

namespace nimbletrace::bench {
namespace {

using Clock = std::chrono::steady_clock;
using Source = LatencyBench::Source;

/// The exit status when the bench cannot measure: no XTEST, or a run that did not finish.
constexpr int measurementFailed = 1;
constexpr int quietRates[] = {120, 330};
constexpr int floodRate = 120;
constexpr int floodingClients = 8;
constexpr int screenOfThePointer = -1;
// The path: rows of `pathColumns` 2-pixel steps from (pathLeft, pathTop), so every point of a
// series is distinct and each motion event names the move that caused it.
constexpr int pathLeft = 200;
constexpr int pathTop = 200;
constexpr int pathColumns = 400;
constexpr int pathStep = 2;
constexpr auto settleTime = std::chrono::milliseconds(300);
constexpr auto replyTimeout = std::chrono::milliseconds(5000);
constexpr auto floodWarmUp = std::chrono::milliseconds(500);
// Goals the path is held to.
constexpr double aboveFloorGoalMicroseconds = 100.0;
constexpr double p99GoalMicroseconds = 1500.0;
constexpr double cpuGoalMicroseconds = 50.0;
constexpr double residentGoalMegabytes = 20.0;
constexpr double floodGoalRatio = 2.0;

struct Point {
    int x = 0;
    int y = 0;
    bool operator<(const Point& other) const { return x != other.x ? x < other.x : y < other.y; }
};

Point pathPoint(int index) {
    return {pathLeft + pathStep * (index % pathColumns),
            pathTop + pathStep * (index / pathColumns)};
}

std::string moveLine(int index) {
    const Point from = pathPoint(index - 1);
    const Point to = pathPoint(index);
    return InputMessage{
        .kind = InputMessage::Kind::move, .dx = double(to.x - from.x), .dy = double(to.y - from.y)}
        .encode();
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

double median(std::vector<double> values) {
    return percentile(std::move(values), 0.5);
}

const char* nameOf(Source source) {
    switch (source) {
        case Source::floor:
            return "X server floor (XTest)";
        case Source::controller:
            return "controller";
        case Source::flooded:
            return "controller, 8 handshaking";
    }
    return "";
}

/// Eight clients that connect, complete a TLS handshake and close, again and again.
class HandshakeFlood {
  public:
    HandshakeFlood(const std::string& host, std::uint16_t port,
                   const BenchTlsSession::Credential& credential) {
        for (int i = 0; i < floodingClients; ++i) {
            threads_.emplace_back([this, host, port, &credential] {
                while (!stop_) {
                    if (BenchTlsSession::open(host, port, credential)) {
                        ++handshakes_;
                    }
                }
            });
        }
    }
    ~HandshakeFlood() { stop(); }

    int stop() {
        stop_ = true;
        for (auto& thread : threads_) {
            if (thread.joinable()) {
                thread.join();
            }
        }
        return handshakes_;
    }

  private:
    std::atomic<bool> stop_ = false;
    std::atomic<int> handshakes_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace

LatencyBench::LatencyBench(const LatencyBenchOptions& options,
                           BenchTlsSession::Credential credential, std::string token)
    : options_(options), credential_(std::move(credential)) {
    resumeLine_ = InputMessage{.kind = InputMessage::Kind::resume,
                               .token = std::move(token),
                               .deviceID = options.deviceID,
                               .deviceName = options.deviceName}
                      .encode();
}

LatencyBench::~LatencyBench() {
    observer_.reset();
    if (injector_) {
        XCloseDisplay(injector_);
    }
}

int LatencyBench::run() {
    // A receiver closes connections it refuses; a write to one must fail, not end the bench.
    std::signal(SIGPIPE, SIG_IGN);
    std::string errorText;
    observer_ = XMotionObserver::open(errorText);
    injector_ = observer_ ? XOpenDisplay(nullptr) : nullptr;
    int ignored = 0;
    if (!observer_ || !injector_ ||
        !XTestQueryExtension(injector_, &ignored, &ignored, &ignored, &ignored)) {
        std::cerr << "nimbletrace-latency-bench: "
                  << (errorText.empty() ? "the X server does not offer XTEST" : errorText) << "\n";
        return measurementFailed;
    }
    std::vector<Run> runs;
    for (int number = 1; number <= options_.runs; ++number) {
        auto measured = measureRun();
        if (!measured) {
            return measurementFailed;
        }
        printRun(number, *measured);
        runs.push_back(std::move(*measured));
    }
    printSummary(runs);
    return 0;
}

std::optional<LatencyBench::Run> LatencyBench::measureRun() {
    Run run;
    for (int i = 0; i < options_.resumes; ++i) {
        const auto started = Clock::now();
        if (!resumedSession()) {
            return std::nullopt;
        }
        run.resumeMilliseconds.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    std::vector<std::pair<Source, int>> plan;
    for (const int rate : quietRates) {
        plan.emplace_back(Source::floor, rate);
        plan.emplace_back(Source::controller, rate);
    }
    if (options_.flood) {
        plan.emplace_back(Source::flooded, floodRate);
    }
    for (const auto& [source, rate] : plan) {
        auto series = measureSeries(source, rate);
        if (!series) {
            return std::nullopt;
        }
        run.series.push_back(std::move(*series));
    }
    if (options_.receiverPid) {
        run.residentKilobytes = ProcessUsage::residentKilobytes(*options_.receiverPid);
        run.anonymousKilobytes = ProcessUsage::anonymousKilobytes(*options_.receiverPid);
    }
    return run;
}

// Timed from the TCP connect to the "ok" reply.
std::unique_ptr<BenchTlsSession> LatencyBench::resumedSession() {
    auto session = BenchTlsSession::open(options_.host, options_.port, credential_);
    if (!session || !session->writeLine(resumeLine_)) {
        std::cerr << "nimbletrace-latency-bench: cannot connect to the receiver with this "
                     "token\n";
        return nullptr;
    }
    const auto reply = session->readLine(replyTimeout);
    if (reply != "ok") {
        std::cerr << "nimbletrace-latency-bench: the receiver did not accept the token\n";
        return nullptr;
    }
    return session;
}

bool LatencyBench::placePointerAtStart() {
    const Point start = pathPoint(0);
    XTestFakeMotionEvent(injector_, screenOfThePointer, start.x, start.y, CurrentTime);
    XSync(injector_, False);
    const auto deadline = Clock::now() + replyTimeout;
    while (Clock::now() < deadline) {
        for (const auto& motion : observer_->take()) {
            if (motion.x == start.x && motion.y == start.y) {
                std::this_thread::sleep_for(settleTime);
                observer_->take();
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::cerr << "nimbletrace-latency-bench: the observer never saw the pointer move\n";
    return false;
}

std::optional<LatencyBench::Series> LatencyBench::measureSeries(Source source, int rate) {
    std::unique_ptr<BenchTlsSession> session;
    if (source != Source::floor && !(session = resumedSession())) {
        return std::nullopt;
    }
    std::optional<HandshakeFlood> flood;
    if (source == Source::flooded) {
        flood.emplace(options_.host, options_.port, credential_);
        std::this_thread::sleep_for(floodWarmUp);
    }
    if (!placePointerAtStart()) {
        return std::nullopt;
    }
    const int moves = options_.moves;
    std::vector<Clock::time_point> sent(static_cast<std::size_t>(moves) + 1);
    const auto pid = options_.receiverPid;
    const auto cpuBefore = pid ? ProcessUsage::cpuNanoseconds(*pid) : std::nullopt;
    const auto period = std::chrono::nanoseconds(1000000000 / rate);
    const auto origin = Clock::now();
    for (int i = 1; i <= moves; ++i) {
        std::this_thread::sleep_until(origin + i * period);
        sent[std::size_t(i)] = Clock::now();
        if (session) {
            session->writeLine(moveLine(i));
        } else {
            const Point to = pathPoint(i);
            XTestFakeMotionEvent(injector_, screenOfThePointer, to.x, to.y, CurrentTime);
            XFlush(injector_);
        }
    }
    std::this_thread::sleep_for(settleTime);
    const auto cpuAfter = pid ? ProcessUsage::cpuNanoseconds(*pid) : std::nullopt;

    Series series{source, rate, {}, 0, 0, std::nullopt, flood ? flood->stop() : 0};
    std::map<Point, int> indexOf;
    for (int i = 1; i <= moves; ++i) {
        indexOf.emplace(pathPoint(i), i);
    }
    std::vector<bool> seen(sent.size(), false);
    for (const auto& motion : observer_->take()) {
        const auto found = indexOf.find({motion.x, motion.y});
        if (found == indexOf.end()) {
            ++series.misplaced;
            continue;
        }
        const auto i = std::size_t(found->second);
        if (!seen[i]) {
            seen[i] = true;
            series.latencies.push_back(
                std::chrono::duration<double, std::micro>(motion.seen - sent[i]).count());
        }
    }
    series.lost = moves - static_cast<int>(series.latencies.size());
    if (cpuBefore && cpuAfter && source != Source::floor) {
        series.receiverCpuPerMove = double(*cpuAfter - *cpuBefore) / 1000.0 / moves;
    }
    return series;
}

void LatencyBench::printRun(int number, const Run& run) const {
    std::printf("run %d of %d (%d moves a series; latencies in µs)\n", number, options_.runs,
                options_.moves);
    std::printf("  %-26s %5s %5s %9s %7s %7s %7s %7s %11s\n", "series", "rate", "lost", "misplaced",
                "p50", "p90", "p99", "max", "CPU/move");
    for (const auto& series : run.series) {
        const auto& l = series.latencies;
        std::string cpu = series.receiverCpuPerMove
                              ? std::to_string(static_cast<int>(*series.receiverCpuPerMove + 0.5))
                              : "-";
        std::printf("  %-26s %5d %5d %9d %7.0f %7.0f %7.0f %7.0f %11s\n", nameOf(series.source),
                    series.rate, series.lost, series.misplaced, percentile(l, 0.5),
                    percentile(l, 0.9), percentile(l, 0.99),
                    l.empty() ? 0.0 : *std::max_element(l.begin(), l.end()), cpu.c_str());
    }
    if (!run.resumeMilliseconds.empty()) {
        const auto& r = run.resumeMilliseconds;
        std::printf(
            "  resume, TCP connect to \"ok\": p50 %.2f ms, p90 %.2f ms, max %.2f ms (%zu)\n",
            percentile(r, 0.5), percentile(r, 0.9), *std::max_element(r.begin(), r.end()),
            r.size());
    }
    if (run.residentKilobytes && run.anonymousKilobytes) {
        std::printf("  receiver resident memory: %.1f MB, of which anonymous %.1f MB\n",
                    double(*run.residentKilobytes) / 1024.0,
                    double(*run.anonymousKilobytes) / 1024.0);
    }
    std::fflush(stdout);
}

namespace {

const LatencyBench::Series* find(const std::vector<LatencyBench::Series>& all, Source source,
                                 int rate) {
    for (const auto& series : all) {
        if (series.source == source && series.rate == rate) {
            return &series;
        }
    }
    return nullptr;
}

/// "median (min–max)" of one figure across runs.
struct Spread {
    std::vector<double> values;
    double median() const { return nimbletrace::bench::median(values); }
    std::string text(const char* format) const {
        if (values.empty()) {
            return "-";
        }
        char buffer[128];
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        std::snprintf(buffer, sizeof buffer, format, median(), *low, *high);
        return buffer;
    }
};

const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

}  // namespace

void LatencyBench::printSummary(const std::vector<Run>& runs) const {
    std::printf("\nover %zu runs: median (min–max)\n", runs.size());
    std::printf("  %5s %22s %22s %22s %22s %6s\n", "rate", "p50 above floor µs", "p99 µs",
                "floor p99 µs", "CPU/move µs", "lost");
    bool latencyMet = true;
    bool cpuMet = true;
    for (const int rate : quietRates) {
        Spread above, p99, floorP99, cpu;
        int lost = 0;
        for (const auto& run : runs) {
            const auto* floor = find(run.series, Source::floor, rate);
            const auto* moves = find(run.series, Source::controller, rate);
            above.values.push_back(percentile(moves->latencies, 0.5) -
                                   percentile(floor->latencies, 0.5));
            p99.values.push_back(percentile(moves->latencies, 0.99));
            floorP99.values.push_back(percentile(floor->latencies, 0.99));
            if (moves->receiverCpuPerMove) {
                cpu.values.push_back(*moves->receiverCpuPerMove);
            }
            lost += moves->lost + moves->misplaced;
        }
        std::printf("  %5d %22s %22s %22s %22s %6d\n", rate,
                    above.text("%+.0f (%+.0f–%+.0f)").c_str(), p99.text("%.0f (%.0f–%.0f)").c_str(),
                    floorP99.text("%.0f (%.0f–%.0f)").c_str(), cpu.text("%.0f (%.0f–%.0f)").c_str(),
                    lost);
        latencyMet = latencyMet && above.median() < aboveFloorGoalMicroseconds &&
                     p99.median() < p99GoalMicroseconds;
        cpuMet = cpuMet && !cpu.values.empty() && cpu.median() < cpuGoalMicroseconds;
    }
    Spread floodRatio, handshakesPerSecond, resume, resident, anonymous;
    for (const auto& run : runs) {
        const auto* quiet = find(run.series, Source::controller, floodRate);
        if (const auto* flooded = find(run.series, Source::flooded, floodRate)) {
            floodRatio.values.push_back(percentile(flooded->latencies, 0.5) /
                                        percentile(quiet->latencies, 0.5));
            handshakesPerSecond.values.push_back(double(flooded->handshakes) * floodRate /
                                                 options_.moves);
        }
        if (!run.resumeMilliseconds.empty()) {
            resume.values.push_back(percentile(run.resumeMilliseconds, 0.5));
        }
        if (run.residentKilobytes && run.anonymousKilobytes) {
            resident.values.push_back(double(*run.residentKilobytes) / 1024.0);
            anonymous.values.push_back(double(*run.anonymousKilobytes) / 1024.0);
        }
    }
    if (!floodRatio.values.empty()) {
        std::printf("  8 clients handshaking (%s handshakes/s): p50 %s × the quiet p50 at %d/s\n",
                    handshakesPerSecond.text("%.0f (%.0f–%.0f)").c_str(),
                    floodRatio.text("%.2f (%.2f–%.2f)").c_str(), floodRate);
    }
    std::printf("  resume, TCP connect to \"ok\": p50 %s ms\n",
                resume.text("%.2f (%.2f–%.2f)").c_str());
    std::printf("  receiver resident memory: %s MB, of which anonymous %s MB\n",
                resident.text("%.1f (%.1f–%.1f)").c_str(),
                anonymous.text("%.1f (%.1f–%.1f)").c_str());
    std::printf(
        "goals: p50 above floor < %.0f µs and p99 < %.1f ms at both rates: %s; "
        "CPU/move < %.0f µs: %s; resident < %.0f MB: %s",
        aboveFloorGoalMicroseconds, p99GoalMicroseconds / 1000.0, verdict(latencyMet),
        cpuGoalMicroseconds, options_.receiverPid ? verdict(cpuMet) : "not measured",
        residentGoalMegabytes,
        resident.values.empty() ? "not measured"
                                : verdict(resident.median() < residentGoalMegabytes));
    if (!floodRatio.values.empty()) {
        std::printf("; flooded p50 within %.0f× of quiet: %s", floodGoalRatio,
                    verdict(floodRatio.median() <= floodGoalRatio));
    }
    std::printf("\n");
}

}  // namespace nimbletrace::bench
