// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "WaylandPointerLog.hpp"

#include <QCoreApplication>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

#include "support/ChildProcess.hpp"

namespace nimbletrace::testing {

namespace {

// Runs the pointer client as a child process and turns its printed lines into events that tests
// can wait for. open starts the client and skips its output up to the ready line; after that
// readLines parses whatever complete lines have been added and appends them to events_. The
// queries go through readLines first, and the waiting ones repeat it from spinUntil while Qt's
// event loop runs. An unknown word becomes an event of kind other, and numbers a line lacks stay
// 0.
WaylandPointerEvent parseLine(const std::string& line) {
    static const std::map<std::string, WaylandPointerEvent::Kind> kinds{
        {"enter", WaylandPointerEvent::Kind::enter},
        {"leave", WaylandPointerEvent::Kind::leave},
        {"motion", WaylandPointerEvent::Kind::motion},
        {"button", WaylandPointerEvent::Kind::button},
        {"axis", WaylandPointerEvent::Kind::axis},
        {"axis_source", WaylandPointerEvent::Kind::axisSource},
        {"axis_stop", WaylandPointerEvent::Kind::axisStop},
        {"frame", WaylandPointerEvent::Kind::frame},
    };
    std::istringstream words(line);
    std::string name;
    WaylandPointerEvent event;
    words >> name >> event.first >> event.second;
    const auto kind = kinds.find(name);
    event.kind = kind == kinds.end() ? WaylandPointerEvent::Kind::other : kind->second;
    return event;
}

}  // namespace

std::string describe(const std::vector<WaylandPointerEvent>& events) {
    // Indexed by the value of Kind, so the order has to match the enum; a new kind needs its name
    // at the same place.
    static const char* const names[] = {"enter",       "leave",     "motion", "button", "axis",
                                        "axis_source", "axis_stop", "frame",  "other"};
    std::string text = "the client saw:";
    for (const auto& event : events) {
        text += std::string(" ") + names[static_cast<int>(event.kind)] + " " +
                std::to_string(event.first) + " " + std::to_string(event.second) + ";";
    }
    return text;
}

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // Asks once more at the deadline, since the last round of events or the sleep may have
            // made the condition true.
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending, so the pause keeps the loop from
        // using a whole core.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::unique_ptr<WaylandPointerLog> WaylandPointerLog::open() {
    const char* display = std::getenv("NIMBLETRACE_TEST_WAYLAND_DISPLAY");
    if (display == nullptr) {
        return nullptr;
    }
    auto client = ChildProcess::start({NIMBLETRACE_WAYLAND_POINTER_LOG},
                                      {std::string("WAYLAND_DISPLAY=") + display});
    if (client == nullptr) {
        return nullptr;
    }
    // The constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<WaylandPointerLog> log(new WaylandPointerLog(std::move(client)));
    const bool ready = spinUntil([&] {
        // An exit ends the wait too, so a client that failed at startup does not cost the full
        // timeout.
        return log->client_->output().find("ready\n") != std::string::npos ||
               log->client_->hasExited();
    });
    if (!ready || log->client_->hasExited()) {
        return nullptr;
    }
    // The 6 is the length of "ready" and its newline. Parsing starts behind it, so whatever came
    // before never becomes an event.
    log->parsedUpTo_ = log->client_->output().find("ready\n") + 6;
    return log;
}

WaylandPointerLog::WaylandPointerLog(std::unique_ptr<ChildProcess> client)
    : client_(std::move(client)) {}

// Defined here because the header only declares ChildProcess, and unique_ptr needs the complete
// type to delete it.
WaylandPointerLog::~WaylandPointerLog() = default;

void WaylandPointerLog::readLines() {
    const std::string& output = client_->output();
    // Takes complete lines only. With "ready\nmotion 256 512\nmot", parsing starts at 6, finds the
    // newline at 20 and goes on from 21; "mot" stays until its newline arrives.
    for (auto end = output.find('\n', parsedUpTo_); end != std::string::npos;
         end = output.find('\n', parsedUpTo_)) {
        events_.push_back(parseLine(output.substr(parsedUpTo_, end - parsedUpTo_)));
        parsedUpTo_ = end + 1;
    }
}

std::vector<WaylandPointerEvent> WaylandPointerLog::events() {
    readLines();
    return events_;
}

void WaylandPointerLog::discard() {
    // Parses first, so that lines already received but not yet read are dropped as well instead of
    // turning up in the next query.
    readLines();
    events_.clear();
}

bool WaylandPointerLog::waitFor(
    const std::function<bool(const std::vector<WaylandPointerEvent>&)>& done,
    std::chrono::milliseconds timeout) {
    return spinUntil([&] { return done(events()); }, timeout);
}

bool WaylandPointerLog::waitForPointerAt(std::int64_t x, std::int64_t y,
                                         std::chrono::milliseconds timeout) {
    return waitFor(
        [x, y](const std::vector<WaylandPointerEvent>& events) {
            // Searches from the newest event back and judges only the first position found. A
            // pointer that passed through (x, y) and moved on does not match, while later frames
            // or buttons do not disturb the result.
            for (auto event = events.rbegin(); event != events.rend(); ++event) {
                if (event->kind == WaylandPointerEvent::Kind::enter ||
                    event->kind == WaylandPointerEvent::Kind::motion) {
                    return event->first == x && event->second == y;
                }
            }
            return false;
        },
        timeout);
}

void WaylandPointerLog::settle(std::chrono::milliseconds quiet) {
    // Never true, so the whole quiet time passes with the event loop running.
    spinUntil([] { return false; }, quiet);
    readLines();
}

}  // namespace nimbletrace::testing
