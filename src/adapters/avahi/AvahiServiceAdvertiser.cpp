// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/avahi/AvahiServiceAdvertiser.hpp"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

#include <memory>
#include <string>

#include "core/service/DiscoveryText.hpp"

namespace nimbletrace {
namespace {

// Without a system bus Avahi's client cannot even wait for the daemon; try again this often.
constexpr unsigned reconnectDelayMilliseconds = 2000;
// Each reason begins with the lead by which the window and the status icon recognise it.
const std::string noDaemon =
    std::string(DiscoveryText::noDaemonLead) +
    " on the system bus, so phones cannot find this receiver (install or start avahi-daemon; it "
    "is advertised as soon as the daemon answers)";

// For a daemon that is reachable but turns the service down; avahi_strerror puts its error code
// into words.
std::string refused(int error) {
    return std::string(DiscoveryText::refusedLead) + " (" + avahi_strerror(error) +
           "), so phones cannot find this receiver";
}

AdvertisingState unavailable(std::string reason) {
    return {AdvertisingState::Kind::unavailable, std::move(reason)};
}

// Holds the poll's lock for one scope. A null poll makes it a no-op, which lets the public methods
// run when the constructor got no poll. Avahi's callbacks already run under the lock and do not
// take it again.
class PollLock {
  public:
    explicit PollLock(AvahiThreadedPoll* poll) : poll_(poll) {
        if (poll_ != nullptr) {
            avahi_threaded_poll_lock(poll_);
        }
    }
    ~PollLock() {
        if (poll_ != nullptr) {
            avahi_threaded_poll_unlock(poll_);
        }
    }
    PollLock(const PollLock&) = delete;
    PollLock& operator=(const PollLock&) = delete;

  private:
    AvahiThreadedPoll* poll_;
};

struct StringListDeleter {
    void operator()(AvahiStringList* list) const { avahi_string_list_free(list); }
};
using StringList = std::unique_ptr<AvahiStringList, StringListDeleter>;

StringList txtRecord(const ServiceAdvertisement& advertisement) {
    // avahi_string_list_add puts each entry first; adding backwards keeps the given order.
    AvahiStringList* list = nullptr;
    // With entries a and b, b is added first and a is then put before it, giving a, b. No entries
    // leave the list null.
    for (auto it = advertisement.txt.rbegin(); it != advertisement.txt.rend(); ++it) {
        list = avahi_string_list_add_pair(list, it->first.c_str(), it->second.c_str());
    }
    return StringList(list);
}

}  // namespace

// Avahi takes plain function pointers, so each of these turns the user pointer given at
// registration back into the advertiser. Being nested, they may call its private methods.
struct AvahiServiceAdvertiser::Callbacks {
    static void client(AvahiClient* client, AvahiClientState state, void* self) {
        static_cast<AvahiServiceAdvertiser*>(self)->clientChanged(client, state);
    }
    static void group(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self) {
        static_cast<AvahiServiceAdvertiser*>(self)->groupChanged(group, state);
    }
    static void retry(AvahiTimeout* /*timeout*/, void* self) {
        static_cast<AvahiServiceAdvertiser*>(self)->retryNow();
    }
};

AvahiServiceAdvertiser::AvahiServiceAdvertiser(Scheduler* scheduler)
    : poll_(avahi_threaded_poll_new()), scheduler_(scheduler) {
    if (poll_ == nullptr) {
        return;  // out of memory: advertise nothing, fail nothing
    }
    {
        PollLock lock(poll_);
        // The poll thread is not running yet, so a callback made during this call runs on the
        // constructing thread.
        connect();
    }
    // Started even when connecting failed, because the retry timer fires only while the loop runs.
    avahi_threaded_poll_start(poll_);
}

AvahiServiceAdvertiser::~AvahiServiceAdvertiser() {
    if (poll_ == nullptr) {
        return;
    }
    // Stopping comes first: once the thread has ended no callback can run, so the frees below need
    // no lock. The timer belongs to the poll and has to go before it.
    avahi_threaded_poll_stop(poll_);
    dropClient();
    if (retry_ != nullptr) {
        avahi_threaded_poll_get(poll_)->timeout_free(retry_);
    }
    avahi_threaded_poll_free(poll_);
}

void AvahiServiceAdvertiser::publish(const ServiceAdvertisement& advertisement) {
    PollLock lock(poll_);
    wanted_ = advertisement;
    // Each publication starts again from the name asked for, dropping an alternative taken
    // earlier.
    currentName_ = advertisement.instanceName;
    // Does nothing until the client is running; the stored wish is then registered from
    // clientChanged.
    registerService();
}

void AvahiServiceAdvertiser::withdraw() {
    PollLock lock(poll_);
    wanted_.reset();
    if (group_ != nullptr) {
        // The group is emptied but kept, ready for the next publish.
        avahi_entry_group_reset(group_);
    }
}

void AvahiServiceAdvertiser::setStateHandler(std::function<void(const AdvertisingState&)> handler) {
    AdvertisingState current;
    {
        // The state is copied under the lock and the handler called after its release, so a
        // handler may itself call publish or withdraw without locking twice.
        PollLock lock(poll_);
        current = reported_;
    }
    *stateHandler_ = std::move(handler);
    // A handler set late is told the current state at once, unless nothing has been reported yet.
    if (*stateHandler_ && current.kind != AdvertisingState::Kind::idle) {
        (*stateHandler_)(current);
    }
}

void AvahiServiceAdvertiser::report(AdvertisingState state) {
    // Without this, every failed reconnect would post the same reason again.
    if (state == reported_) {
        return;
    }
    reported_ = state;
    if (scheduler_ == nullptr) {
        return;
    }
    scheduler_->post([weak = std::weak_ptr<StateHandler>(stateHandler_), state] {
        if (auto handler = weak.lock(); handler && *handler) {
            (*handler)(state);
        }
    });
}

void AvahiServiceAdvertiser::connect() {
    if (poll_ == nullptr) {
        return;
    }
    int error = 0;
    // NO_FAIL: with the bus up but no daemon, the client waits for one instead of failing.
    // The callback may run before this returns, and sets client_ itself.
    AvahiClient* client = avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL,
                                           Callbacks::client, this, &error);
    if (client == nullptr) {
        report(unavailable(std::string(DiscoveryText::noSystemBusLead) + " (" +
                           avahi_strerror(error) + "), so phones cannot find this receiver " +
                           "(start the system bus and avahi-daemon)"));
        reconnectLater();
        return;
    }
    client_ = client;
}

void AvahiServiceAdvertiser::reconnectLater() {
    timeval due{};
    // The due time is now plus the delay, with no random jitter.
    avahi_elapse_time(&due, reconnectDelayMilliseconds, 0);
    const AvahiPoll* api = avahi_threaded_poll_get(poll_);
    // One timer serves all retries: it is created on first need and afterwards only given a new
    // time.
    if (retry_ == nullptr) {
        retry_ = api->timeout_new(api, &due, Callbacks::retry, this);
    } else {
        api->timeout_update(retry_, &due);
    }
}

void AvahiServiceAdvertiser::retryNow() {
    const AvahiPoll* api = avahi_threaded_poll_get(poll_);
    api->timeout_update(retry_, nullptr);  // disarmed until needed again
    // An existing client follows the daemon by itself, so only a missing one is created.
    if (client_ == nullptr) {
        connect();
    }
}

// Both pointers are cleared, so a second call is harmless and the next registration makes a new
// group on the new client.
void AvahiServiceAdvertiser::dropClient() {
    // Avahi wants the entry group freed before its client.
    if (group_ != nullptr) {
        avahi_entry_group_free(group_);
        group_ = nullptr;
    }
    if (client_ != nullptr) {
        avahi_client_free(client_);
        client_ = nullptr;
    }
}

void AvahiServiceAdvertiser::clientChanged(AvahiClient* client, int state) {
    // During avahi_client_new, connect has not stored the pointer yet, and registerService below
    // needs it.
    client_ = client;
    switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            // Reached on the first connection and again after a host rename, so the wanted service
            // is registered each time.
            registerService();
            break;
        case AVAHI_CLIENT_CONNECTING:
            report(unavailable(noDaemon));
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The daemon is renaming the host; it announces services again once running.
            if (group_ != nullptr) {
                avahi_entry_group_reset(group_);
            }
            break;
        case AVAHI_CLIENT_FAILURE:
            // The daemon went away or restarted: start over and wait for it again.
            report(unavailable(noDaemon));
            dropClient();
            connect();
            break;
        default:
            break;
    }
}

void AvahiServiceAdvertiser::groupChanged(AvahiEntryGroup* group, int state) {
    // Only the group in use; the callback also runs while avahi_entry_group_new creates it.
    if (group != group_) {
        return;
    }
    switch (state) {
        case AVAHI_ENTRY_GROUP_COLLISION:
            // This collision is reported after the commit; one found while adding the service is
            // handled inside registerService.
            takeAlternativeName();
            registerService();
            break;
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            // The name reported is the one in use, which may be an alternative.
            report({AdvertisingState::Kind::advertising, currentName_});
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            report(unavailable(refused(avahi_client_errno(client_))));
            break;
        default:
            break;
    }
}

void AvahiServiceAdvertiser::takeAlternativeName() {
    // Avahi derives the next name from the current one, such as "Desk #2" from "Desk", so repeated
    // collisions move on. The string is the caller's to free with avahi_free.
    char* alternative = avahi_alternative_service_name(currentName_.c_str());
    if (alternative != nullptr) {
        currentName_ = alternative;
        avahi_free(alternative);
    }
}

void AvahiServiceAdvertiser::registerService() {
    if (client_ == nullptr || avahi_client_get_state(client_) != AVAHI_CLIENT_S_RUNNING) {
        return;  // registered when the client reaches the running state
    }
    if (group_ == nullptr) {
        group_ = avahi_entry_group_new(client_, Callbacks::group, this);
        if (group_ == nullptr) {
            report(unavailable(refused(avahi_client_errno(client_))));
            return;
        }
    } else {
        // Clears what was registered before, so a new publication replaces the old one instead of
        // joining it.
        avahi_entry_group_reset(group_);
    }
    if (!wanted_) {
        return;
    }
    const auto txt = txtRecord(*wanted_);
    for (;;) {
        // The null domain and host select the daemon's defaults, and the unspecified interface and
        // protocol cover all of them. A collision here is with a service this same daemon already
        // holds; the loop then tries the next name.
        const int result = avahi_entry_group_add_service_strlst(
            group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0),
            currentName_.c_str(), wanted_->type.c_str(), nullptr, nullptr, wanted_->port,
            txt.get());
        if (result != AVAHI_ERR_COLLISION) {
            break;
        }
        takeAlternativeName();
    }
    // Nothing is announced before the commit; its outcome arrives later in groupChanged.
    avahi_entry_group_commit(group_);
}

}  // namespace nimbletrace
