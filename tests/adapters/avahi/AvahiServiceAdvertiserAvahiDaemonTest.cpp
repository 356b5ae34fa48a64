// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/avahi/AvahiServiceAdvertiser.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace nimbletrace {
namespace {

// Publishes services through AvahiServiceAdvertiser to a running avahi-daemon and checks what
// another client of that daemon sees. A test publishes under a name carrying its process ID, then
// polls with browseUntil, which runs avahi-browse afresh each round and hands the parsed list to
// the test's predicate; named narrows that list to the test's own service. The fixture stops a
// test before its body unless the environment announces the daemon. The late-bus test works in a
// child process, whose exit code carries the result.
constexpr auto serviceType = "_nimbletrace._tcp";
constexpr auto browseTimeout = std::chrono::seconds(15);

struct FoundService {
    std::string name;
    std::uint16_t port = 0;
    std::string txt;
};

// avahi-browse -p escapes names as \DDD (decimal), for example a space as \032.
std::string unescapeBrowsed(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Takes exactly three characters after the backslash, so "\032\0352" becomes " #2": 32 is
        // the space, 35 the "#", and the 2 is plain text. A backslash without a digit after it is
        // kept as it is.
        if (text[i] == '\\' && i + 3 < text.size() &&
            std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 3)));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Empty fields between separators are kept, so positions stay fixed. The last field keeps the
// line's newline, which browse strips.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> parts;
    std::stringstream stream(line);
    std::string part;
    while (std::getline(stream, part, ';')) {
        parts.push_back(part);
    }
    return parts;
}

/// Resolved services of our type, as `avahi-browse` (a separate client of the daemon) sees
/// them. It runs with the test's real system bus even when the test points its own
/// advertiser elsewhere.
std::vector<FoundService> browse() {
    // -r resolves each service to its port and TXT, -p prints the lines parsed below, and -t exits
    // after the present entries instead of watching on. The timeout bounds a call that hangs.
    const std::string command =
        std::string("env -u DBUS_SYSTEM_BUS_ADDRESS timeout 10 avahi-browse -rpt ") + serviceType +
        " 2>/dev/null";
    std::vector<FoundService> found;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return found;
    }
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        const auto parts = fields(buffer);
        // =;lo;IPv4;NAME;TYPE;DOMAIN;HOST;ADDRESS;PORT;"TXT"
        if (parts.size() >= 10 && parts[0] == "=") {
            std::string txt = parts[9];
            // The newline comes after the closing quote, so one loop takes both: "id=x" with
            // quotes and newline ends as id=x once the opening quote is erased too.
            while (!txt.empty() && (txt.back() == '\n' || txt.back() == '"')) {
                txt.pop_back();
            }
            if (!txt.empty() && txt.front() == '"') {
                txt.erase(0, 1);
            }
            found.push_back(
                {unescapeBrowsed(parts[3]), static_cast<std::uint16_t>(std::stoi(parts[8])), txt});
        }
    }
    pclose(pipe);
    return found;
}

// One service can be listed several times, once for each interface and protocol, hence a list
// rather than a single match.
std::vector<FoundService> named(const std::vector<FoundService>& services,
                                const std::string& name) {
    std::vector<FoundService> matching;
    for (const auto& service : services) {
        if (service.name == name) {
            matching.push_back(service);
        }
    }
    return matching;
}

/// Browses until predicate holds on what was found, or the time runs out.
bool browseUntil(const std::function<bool(const std::vector<FoundService>&)>& predicate) {
    // The deadline is only checked between rounds, so a browse begun just before it still finishes
    // and counts.
    const auto deadline = std::chrono::steady_clock::now() + browseTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (predicate(browse())) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

class AvahiServiceAdvertiserAvahiDaemonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* available = std::getenv("NIMBLETRACE_TEST_AVAHI");
        // A fatal failure in SetUp keeps the test body from running, so a missing daemon shows as
        // this message and not as a browse that timed out.
        ASSERT_TRUE(available != nullptr && std::string(available) == "1")
            << "NIMBLETRACE_TEST_AVAHI is not 1: run under scripts/test, which starts a "
               "loopback-only avahi-daemon";
    }

    static std::string uniqueName(const std::string& what) {
        return "nimbletrace-test-" + what + "-" + std::to_string(getpid());
    }

    static ServiceAdvertisement advertisement(const std::string& name, std::uint16_t port) {
        return {name, serviceType, port, {{"id", "4f9c2d1e-7a7b-4c55-9d8e-0123456789ab"}}};
    }
};

TEST_F(AvahiServiceAdvertiserAvahiDaemonTest, IsFoundWithItsPortAndId) {
    const auto name = uniqueName("found");
    AvahiServiceAdvertiser advertiser;
    advertiser.publish(advertisement(name, 45001));

    // Filled by the predicate, so the checks below look at the same round that ended the wait.
    std::vector<FoundService> mine;
    ASSERT_TRUE(browseUntil([&](const auto& found) {
        mine = named(found, name);
        return !mine.empty();
    }));
    EXPECT_EQ(mine.front().port, 45001);
    EXPECT_EQ(mine.front().txt, "id=4f9c2d1e-7a7b-4c55-9d8e-0123456789ab");
}

TEST_F(AvahiServiceAdvertiserAvahiDaemonTest, PublishingAgainReplacesAndWithdrawRemoves) {
    const auto name = uniqueName("replaced");
    AvahiServiceAdvertiser advertiser;
    advertiser.publish(advertisement(name, 45002));
    ASSERT_TRUE(browseUntil([&](const auto& found) { return !named(found, name).empty(); }));

    advertiser.publish(advertisement(name, 45003));
    // all_of holds on an empty list, so the first condition is needed: a moment with no service at
    // all must not pass as replaced. One entry still on port 45002 keeps the wait going.
    EXPECT_TRUE(browseUntil([&](const auto& found) {
        const auto mine = named(found, name);
        return !mine.empty() &&
               std::all_of(mine.begin(), mine.end(), [](const auto& s) { return s.port == 45003; });
    }));

    // The advertiser is still alive here, so it is withdraw and not the destructor that must
    // remove the service.
    advertiser.withdraw();
    EXPECT_TRUE(browseUntil([&](const auto& found) { return named(found, name).empty(); }));
}

TEST_F(AvahiServiceAdvertiserAvahiDaemonTest, TakenNameGetsAvahisAlternative) {
    const auto name = uniqueName("taken");
    AvahiServiceAdvertiser first;
    first.publish(advertisement(name, 45004));
    // The first service must be visible before the second is published, or it would be open which
    // of them gets the plain name.
    ASSERT_TRUE(browseUntil([&](const auto& found) { return !named(found, name).empty(); }));

    AvahiServiceAdvertiser second;
    second.publish(advertisement(name, 45005));
    std::vector<FoundService> renamed;
    EXPECT_TRUE(browseUntil([&](const auto& found) {
        renamed = named(found, name + " #2");
        return !renamed.empty();
    }));
    ASSERT_FALSE(renamed.empty());
    EXPECT_EQ(renamed.front().port, 45005);
}

/// The system bus socket the daemon is on, from the environment or its standard place.
std::filesystem::path systemBusSocket() {
    constexpr std::string_view prefix = "unix:path=";
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (address != nullptr && std::string_view(address).starts_with(prefix)) {
        // Drops the ten characters of the prefix: "unix:path=/tmp/bus" gives "/tmp/bus". Other
        // kinds of address fall through to the standard place.
        return std::string(address).substr(prefix.size());
    }
    return "/run/dbus/system_bus_socket";
}

/// Publishes with the system bus missing, then lets the bus appear; true when the service
/// is then found. libdbus reads the bus address once per process, so this runs in a fresh one.
bool advertisesOnceTheBusAppears(const std::string& name) {
    // Must be read before setenv below, which would otherwise make this return the path that does
    // not exist yet.
    const auto realBus = systemBusSocket();
    const auto folder =
        std::filesystem::temp_directory_path() / ("nimbletrace-bus-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto laterBus = folder / "system_bus_socket";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + laterBus.string()).c_str(), 1);

    AvahiServiceAdvertiser advertiser;
    advertiser.publish({name, serviceType, 45006, {{"id", "later"}}});  // no bus: no failure
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const bool absentWithoutBus = named(browse(), name).empty();

    // Connecting follows the link to the daemon's real bus. publish is not called again, so the
    // advertiser has to notice the bus by itself.
    std::filesystem::create_symlink(realBus, laterBus);
    const bool foundLater =
        browseUntil([&](const auto& found) { return !named(found, name).empty(); });
    // Removes the link, not the socket it points to.
    std::filesystem::remove_all(folder);
    return absentWithoutBus && foundLater;
}

TEST_F(AvahiServiceAdvertiserAvahiDaemonTest, AdvertisesOnceTheBusAppearsLater) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a re-executed, fresh process
    // The re-executed child runs this body from its start, so there the name carries the child's
    // own process ID.
    const auto name = uniqueName("later");
    // Only the exit code reaches the parent, so both observations are folded into it. _Exit skips
    // the exit handlers and static destructors of the child.
    EXPECT_EXIT(std::_Exit(advertisesOnceTheBusAppears(name) ? 0 : 1), ::testing::ExitedWithCode(0),
                "");
}

}  // namespace
}  // namespace nimbletrace
