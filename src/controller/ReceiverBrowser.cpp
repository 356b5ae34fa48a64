// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ReceiverBrowser.hpp"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>
#include <net/if.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

namespace nimbletrace::controller {
namespace {

using Clock = std::chrono::steady_clock;

// Searches for receivers over DNS-SD by asking the Avahi daemon, all on the calling thread. Each
// search builds a Browse, which opens a poll, a client and a service browser, then turns the poll
// until the search is satisfied, fails or runs out of time. The callbacks run from that poll: one
// starts a resolver for a newly announced service, the other adds the resolved receiver to a
// shared list, so no lock is needed. On top of this, find chooses between listing and waiting by
// the form of the wanted text, and accepts exactly one match.
constexpr const char* serviceType = "_nimbletrace._tcp";
constexpr const char* receiverIDKey = "id";

// Control characters in a name would break the one-receiver-a-line output.
std::string printable(const char* text) {
    std::string result(text ? text : "");
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative, count
    // as below 0x20 and turn into spaces.
    std::replace_if(
        result.begin(), result.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }, ' ');
    return result;
}

std::string addressText(const AvahiAddress& address, AvahiIfIndex interface) {
    char text[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(text, sizeof text, &address);
    std::string result(text);
    // A link-local IPv6 address means nothing without the interface it was seen on.
    const bool linkLocal = address.proto == AVAHI_PROTO_INET6 &&
                           address.data.ipv6.address[0] == 0xfe &&
                           (address.data.ipv6.address[1] & 0xc0) == 0x80;
    char name[IF_NAMESIZE] = {};
    // Gives a text such as fe80::1%eth0. An unspecified interface is negative and is left out, as
    // is one whose name cannot be found.
    if (linkLocal && interface >= 0 && if_indextoname(static_cast<unsigned>(interface), name)) {
        result += "%";
        result += name;
    }
    return result;
}

std::string receiverIDIn(AvahiStringList* txt) {
    AvahiStringList* entry = avahi_string_list_find(txt, receiverIDKey);
    // Both start as null so that the frees below can run on every path, including the one where no
    // entry was found.
    char* key = nullptr;
    char* value = nullptr;
    std::string id;
    // An entry without an equals sign has a key but a null value, and counts as having no ID.
    if (entry && avahi_string_list_get_pair(entry, &key, &value, nullptr) == 0 && value) {
        id = printable(value);
    }
    avahi_free(key);
    avahi_free(value);
    return id;
}

/// One browse on a simple poll; all callbacks run inside iterate().
class Browse {
  public:
    explicit Browse(std::function<bool(const DiscoveredReceiver&)> wanted)
        : wanted_(std::move(wanted)) {}

    // Frees in the reverse order of creation, because the browser uses the client and the client
    // uses the poll. A run that stopped early leaves the later pointers null.
    ~Browse() {
        if (browser_) {
            avahi_service_browser_free(browser_);
        }
        if (client_) {
            avahi_client_free(client_);  // frees the resolvers still pending too
        }
        if (poll_) {
            avahi_simple_poll_free(poll_);
        }
    }

    // Call it once per object: it fills the members that the destructor frees, and moves the found
    // list out at the end.
    ReceiverBrowser::Result run(std::chrono::milliseconds timeout) {
        ReceiverBrowser::Result result;
        poll_ = avahi_simple_poll_new();
        int error = 0;
        client_ = poll_ ? avahi_client_new(avahi_simple_poll_get(poll_), AvahiClientFlags(0),
                                           nullptr, nullptr, &error)
                        : nullptr;
        if (client_) {
            browser_ =
                avahi_service_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, serviceType,
                                          nullptr, AvahiLookupFlags(0), &Browse::browsed, this);
            // Without a client, error keeps what avahi_client_new stored. If even the poll could
            // not be made it is still 0, and the message below falls back to the out-of-memory
            // text.
            error = browser_ ? 0 : avahi_client_errno(client_);
        }
        if (!browser_) {
            result.errorText = std::string("cannot ask the Avahi daemon for receivers: ") +
                               avahi_strerror(error ? error : AVAHI_ERR_NO_MEMORY);
            return result;
        }
        const auto deadline = Clock::now() + timeout;
        // The goal is tested before the clock, so a match that arrives in the last iteration still
        // counts. With a timeout of zero the loop ends before the poll runs at all.
        while (!done() && !failure_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // The time left is worked out anew on each turn, since one iteration may return early
            // after a single event. A nonzero result means the poll has quit or failed.
            if (left.count() <= 0 ||
                avahi_simple_poll_iterate(poll_, static_cast<int>(left.count())) != 0) {
                break;
            }
        }
        if (failure_) {
            result.errorText = "the Avahi daemon failed while browsing: " + *failure_;
        }
        // Receivers found before a failure are handed over together with the error text.
        result.receivers = std::move(found_);
        return result;
    }

  private:
    // With a predicate, one match is enough. Without one, both conditions are needed: after two
    // new services and the all-for-now event, pendingResolvers_ may still be 2, and stopping then
    // would lose both.
    bool done() const {
        if (wanted_) {
            return std::any_of(found_.begin(), found_.end(), wanted_);
        }
        return allForNow_ && pendingResolvers_ == 0;
    }

    static void browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiBrowserEvent event, const char* name, const char* type,
                        const char* domain, AvahiLookupResultFlags, void* context) {
        auto& self = *static_cast<Browse*>(context);
        switch (event) {
            case AVAHI_BROWSER_NEW:
                if (avahi_service_resolver_new(self.client_, interface, protocol, name, type,
                                               domain, AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0),
                                               &Browse::resolved, &self)) {
                    // Counted only when the resolver was really created, because only its callback
                    // counts down again. Otherwise a plain browse would wait until its timeout.
                    ++self.pendingResolvers_;
                }
                break;
            case AVAHI_BROWSER_ALL_FOR_NOW:
                self.allForNow_ = true;
                break;
            case AVAHI_BROWSER_FAILURE:
                self.failure_ = avahi_strerror(avahi_client_errno(self.client_));
                break;
            case AVAHI_BROWSER_REMOVE:
            case AVAHI_BROWSER_CACHE_EXHAUSTED:
                break;
        }
    }

    static void resolved(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol,
                         AvahiResolverEvent event, const char* name, const char*, const char*,
                         const char*, const AvahiAddress* address, uint16_t port,
                         AvahiStringList* txt, AvahiLookupResultFlags, void* context) {
        auto& self = *static_cast<Browse*>(context);
        if (event == AVAHI_RESOLVER_FOUND && address) {
            self.add({printable(name), addressText(*address, interface), port, receiverIDIn(txt)},
                     address->proto == AVAHI_PROTO_INET);
        }
        // Runs after a failed resolve too, so a service that cannot be resolved does not hold up
        // done(). Freeing the resolver here also means it reports only once, which keeps the count
        // right.
        avahi_service_resolver_free(resolver);
        --self.pendingResolvers_;
    }

    // One line per service: a receiver seen over IPv4 and IPv6 is listed once, IPv4 preferred
    // (it needs no interface to be named).
    void add(DiscoveredReceiver receiver, bool isIPv4) {
        // Services are matched by instance name alone. If IPv6 is resolved first, the IPv4 entry
        // replaces it; in the other order the IPv4 entry stays.
        auto same = std::find_if(found_.begin(), found_.end(), [&](const auto& known) {
            return known.instanceName == receiver.instanceName;
        });
        if (same == found_.end()) {
            found_.push_back(std::move(receiver));
        } else if (isIPv4) {
            *same = std::move(receiver);
        }
    }

    std::function<bool(const DiscoveredReceiver&)> wanted_;
    AvahiSimplePoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiServiceBrowser* browser_ = nullptr;
    int pendingResolvers_ = 0;
    bool allForNow_ = false;
    std::optional<std::string> failure_;
    std::vector<DiscoveredReceiver> found_;
};

}  // namespace

ReceiverBrowser::Result ReceiverBrowser::browse(std::chrono::milliseconds timeout) {
    // The null predicate makes done() wait for the whole list instead of a match.
    return Browse(nullptr).run(timeout);
}

ReceiverBrowser::Result ReceiverBrowser::waitFor(
    const std::function<bool(const DiscoveredReceiver&)>& wanted,
    std::chrono::milliseconds timeout) {
    return Browse(wanted).run(timeout);
}

namespace {

bool sameID(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The receiver ID's shape (a UUID text), checked loosely: only to choose how to search.
bool looksLikeAnID(std::string_view text) {
    constexpr std::size_t uuidLength = 36;
    return text.size() == uuidLength && std::all_of(text.begin(), text.end(), [](char c) {
               return c == '-' || std::isxdigit(static_cast<unsigned char>(c));
           });
}

}  // namespace

ReceiverBrowser::Found ReceiverBrowser::find(std::string_view wanted,
                                             std::chrono::milliseconds timeout) {
    const auto byID = [wanted](const DiscoveredReceiver& receiver) {
        // A receiver that advertises no ID must never match by ID, not even when the wanted text
        // is empty.
        return !receiver.receiverID.empty() && sameID(receiver.receiverID, wanted);
    };
    const auto byName = [wanted](const DiscoveredReceiver& receiver) {
        return receiver.instanceName == wanted;
    };
    // IDs are unique, so the first receiver with the ID is the one; names may repeat, so a
    // name needs the whole list to be sure of only one.
    const auto started = Clock::now();
    auto result = looksLikeAnID(wanted) ? waitFor(byID, timeout) : browse(timeout);
    if (!result.errorText.empty()) {
        return Found{std::nullopt, result.errorText};
    }
    std::vector<DiscoveredReceiver> chosen;
    // Captures result by reference, so calling it again after the second search looks at the new
    // list.
    const auto choose = [&] {
        chosen.clear();
        std::copy_if(result.receivers.begin(), result.receivers.end(), std::back_inserter(chosen),
                     [&](const auto& receiver) { return byID(receiver) || byName(receiver); });
    };
    choose();
    // A wanted ID has already been waited for, but browse returns once the present receivers are
    // listed. A name therefore gets a second search for a receiver that has yet to appear.
    if (chosen.empty() && !looksLikeAnID(wanted)) {
        const auto left =
            timeout - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        // Both searches share one timeout: if 5000 ms were allowed and the browse took 300, 4700
        // remain. The lower bound covers a browse that overran.
        result = waitFor(byName, std::max(left, std::chrono::milliseconds(0)));
        choose();
    }
    if (chosen.empty()) {
        return Found{std::nullopt,
                     "no receiver named \"" + std::string(wanted) +
                         "\" was found by DNS-SD (try: nimbletrace-controller browse)"};
    }
    if (chosen.size() > 1) {
        return Found{std::nullopt, "more than one receiver is named \"" + std::string(wanted) +
                                       "\"; give its receiver ID instead"};
    }
    return Found{chosen.front(), {}};
}

}  // namespace nimbletrace::controller
