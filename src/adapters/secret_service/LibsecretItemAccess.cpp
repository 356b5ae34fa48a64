// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/secret_service/LibsecretItemAccess.hpp"

// Collections addressed by object path need secret_collection_new_for_dbus_path_sync, which
// libsecret ships among its "unstable" D-Bus level calls; it has not changed since 0.7.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "adapters/secret_service/CallDeadline.hpp"
#include "adapters/secret_service/SharedSessionConnection.hpp"
#include "adapters/session_bus/SessionBusAddress.hpp"
#include "core/ApplicationIdentifier.hpp"

namespace nimbletrace {
namespace {

// These names are part of what is stored with each item and of what a search matches, so changing
// one leaves existing items unfound.
constexpr const char* serviceAttribute = "service";
constexpr const char* accountAttribute = "account";
constexpr const char* contentType = "application/octet-stream";
constexpr const char* secretServiceBusName = "org.freedesktop.secrets";
// Bounds the availability check from connecting onwards, and also each bus call inside it.
// Operations on items use callTimeout_ instead.
constexpr std::chrono::milliseconds availabilityTimeout{2000};

// This deleter and the ones below give each kind of object its own release function. unique_ptr
// skips the deleter for null, so wrapping an error that was never set is harmless.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using ObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Frees the nodes and drops the reference each one holds on its item, so an item needed after the
// list is gone must have a reference of its own.
struct ItemListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

/// Items carry the schema name as the "xdg:schema" attribute and searches match it, so items
/// that other programs keep under attributes also called "service" and "account" are never
/// read or overwritten.
const SecretSchema* itemSchema() {
    // Static because the schema keeps only a pointer to these characters. It must stay ahead of
    // the schema, whose initialiser reads it.
    static const std::string name = std::string(applicationIdentifier) + ".Secret";
    static const SecretSchema schema = [] {
        // Value initialisation leaves the unused attribute slots with a null name, which ends the
        // attribute list.
        SecretSchema s{};
        s.name = name.c_str();
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {serviceAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {accountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

Attributes itemAttributes(const std::string& service, const std::string& account) {
    return Attributes(secret_attributes_build(itemSchema(), serviceAttribute, service.c_str(),
                                              accountAttribute, account.c_str(), nullptr));
}

/// One operation's view of the collection: the service connection, the collection proxy
/// (fetched fresh, so its locked state is current) and the deadline bounding every call.
class CollectionAccess {
  public:
    // Leaves one of three states for the callers. With reachable_ false nothing is known about the
    // collection; with reachable_ true and no collection_, the collection does not exist; with a
    // collection_, its lock decides whether it can be used.
    CollectionAccess(const std::string& collection, std::chrono::milliseconds timeout)
        : deadline_(timeout) {
        if (!SharedSessionConnection::prepare()) {
            return;
        }
        GError* error = nullptr;
        service_.reset(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable(), &error));
        if (service_ == nullptr) {
            ErrorPtr(error).reset();
            return;
        }
        // A leading slash marks a D-Bus object path; anything else, such as "default", is looked
        // up as an alias. The error is still null here, as GLib requires, because a failure to get
        // the service has already returned.
        collection_.reset(
            collection.starts_with('/')
                ? secret_collection_new_for_dbus_path_sync(service_.get(), collection.c_str(),
                                                           SECRET_COLLECTION_NONE, cancellable(),
                                                           &error)
                : secret_collection_for_alias_sync(service_.get(), collection.c_str(),
                                                   SECRET_COLLECTION_NONE, cancellable(), &error));
        // Without an error, nothing means the alias names no collection.
        reachable_ = error == nullptr;
        ErrorPtr(error).reset();
    }

    GCancellable* cancellable() const { return deadline_.cancellable(); }
    SecretCollection* collection() const { return collection_.get(); }
    bool reachable() const { return reachable_; }
    /// Nothing locked is ever unlocked here: that could prompt the user.
    bool isUnlocked() const {
        // A missing collection counts as not unlocked, so after a true result collection() needs
        // no null check of its own.
        return collection_ != nullptr && secret_collection_get_locked(collection_.get()) == FALSE;
    }

    /// Every item of the collection with these names; nothing when the search failed.
    std::optional<ItemList> find(const std::string& service, const std::string& account) const {
        // Call this only after isUnlocked() has returned true, since the search runs on
        // collection_ itself.
        const Attributes attributes = itemAttributes(service, account);
        if (attributes == nullptr) {
            return std::nullopt;
        }
        GError* error = nullptr;
        // SECRET_SEARCH_ALL asks for every match where the default gives only one. No flag asks
        // for the secrets themselves, so loadSecret() fetches them item by item.
        ItemList items(secret_collection_search_sync(collection_.get(), itemSchema(),
                                                     attributes.get(), SECRET_SEARCH_ALL,
                                                     cancellable(), &error));
        // An empty list is a null pointer as well, so only the error tells a failed search from
        // one without matches. A returned optional that holds a null list means that nothing
        // matched.
        if (error != nullptr) {
            ErrorPtr(error).reset();
            return std::nullopt;
        }
        return items;
    }

    /// libsecret refuses names that are not valid UTF-8 by building no attributes at all; no
    /// item can carry such names.
    static bool canName(const std::string& service, const std::string& account) {
        return itemAttributes(service, account) != nullptr;
    }

  private:
    // Declared first, so it outlives the proxies below. One limit covers the whole operation: with
    // a limit of 5 s and 2 s spent on connecting, the search and all later calls share the
    // remaining 3 s.
    CallDeadline deadline_;
    ObjectPtr<SecretService> service_;
    ObjectPtr<SecretCollection> collection_;
    bool reachable_ = false;
};

// Gives nothing when the item is locked or its secret cannot be loaded, which lets readData() go
// on to the next match. A secret of length zero is still a result: an empty Bytes.
std::optional<Bytes> loadSecret(SecretItem* item, GCancellable* cancellable) {
    if (secret_item_get_locked(item) != FALSE) {
        return std::nullopt;
    }
    GError* error = nullptr;
    if (secret_item_load_secret_sync(item, cancellable, &error) == FALSE) {
        ErrorPtr(error).reset();
        return std::nullopt;
    }
    const ValuePtr value(secret_item_get_secret(item));
    if (value == nullptr) {
        return std::nullopt;
    }
    gsize length = 0;
    const auto* bytes =
        reinterpret_cast<const std::uint8_t*>(secret_value_get(value.get(), &length));
    // Copied because the bytes belong to value, which is released on return.
    return Bytes(bytes, bytes + length);
}

ValuePtr secretValue(const Bytes& data) {
    // An empty container may give a null data() pointer, so empty content points at this array
    // instead, with a length of zero.
    static const char empty[] = "";
    const char* bytes = data.empty() ? empty : reinterpret_cast<const char*>(data.data());
    // The explicit length keeps content with zero bytes in it whole. libsecret makes its own copy,
    // so data need not outlive the value.
    return ValuePtr(secret_value_new(bytes, static_cast<gssize>(data.size()), contentType));
}

bool setSecret(SecretItem* item, SecretValue* value, GCancellable* cancellable) {
    // Items report a locked state of their own, so this is checked even though the collection was
    // found unlocked.
    if (secret_item_get_locked(item) != FALSE) {
        return false;
    }
    GError* error = nullptr;
    const bool set = secret_item_set_secret_sync(item, value, cancellable, &error) != FALSE;
    ErrorPtr(error).reset();
    return set;
}

// Returns false for a locked item as well as for a failed call, so deleteItem() can report that a
// copy remains.
bool deleteSecretItem(SecretItem* item, GCancellable* cancellable) {
    if (secret_item_get_locked(item) != FALSE) {
        return false;
    }
    GError* error = nullptr;
    const bool deleted = secret_item_delete_sync(item, cancellable, &error) != FALSE;
    ErrorPtr(error).reset();
    return deleted;
}

// Calls a method of the bus daemon itself. The reply is null on an error, a timeout or a reply
// whose type is not replyType. A floating parameters variant is consumed by the call, so callers
// do not release it.
VariantPtr callBus(GDBusConnection* bus, const char* method, GVariant* parameters,
                   const char* replyType, GCancellable* cancellable) {
    GError* error = nullptr;
    VariantPtr reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        parameters, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        static_cast<gint>(availabilityTimeout.count()), cancellable, &error));
    ErrorPtr(error).reset();
    return reply;
}

bool secretServiceHasOwner(GDBusConnection* bus, GCancellable* cancellable) {
    // This only asks the bus about the name and does not start the service.
    const VariantPtr reply = callBus(
        bus, "NameHasOwner", g_variant_new("(s)", secretServiceBusName), "(b)", cancellable);
    // Starts as FALSE so that a failed call counts as no owner. The "b" format writes a gboolean,
    // which is wider than a C++ bool.
    gboolean hasOwner = FALSE;
    if (reply != nullptr) {
        g_variant_get(reply.get(), "(b)", &hasOwner);
    }
    return hasOwner != FALSE;
}

// Covers a service that is not running yet but that the bus can start when it is first called.
bool secretServiceIsActivatable(GDBusConnection* bus, GCancellable* cancellable) {
    const VariantPtr reply = callBus(bus, "ListActivatableNames", nullptr, "(as)", cancellable);
    if (reply == nullptr) {
        return false;
    }
    // The reply is a tuple with a single member, the array of names.
    const VariantPtr names(g_variant_get_child_value(reply.get(), 0));
    gsize count = 0;
    // Only the outer array is allocated here; the strings belong to names. That is why g_free is
    // used and not g_strfreev, and why names is declared before list and so outlives it.
    const std::unique_ptr<const gchar*, decltype(&g_free)> list(
        g_variant_get_strv(names.get(), &count), &g_free);
    for (gsize i = 0; i < count; ++i) {
        if (g_strcmp0(list.get()[i], secretServiceBusName) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

LibsecretItemAccess::LibsecretItemAccess(std::string collection,
                                         std::chrono::milliseconds callTimeout)
    : collection_(std::move(collection)), callTimeout_(callTimeout) {
    SharedSessionConnection::prepare();  // before libsecret makes the connection its own way
}

// Tells whether the Secret Service is running or can be started. No collection is looked at, so
// true does not promise that the keyring is unlocked.
bool LibsecretItemAccess::isAvailable() {
    // The bus the receiver's own D-Bus connections use, so the answer is about that bus.
    std::string problem;
    const auto address = SessionBusAddress::find(problem);
    if (!address) {
        return false;
    }
    const CallDeadline deadline(availabilityTimeout);
    GError* error = nullptr;
    // A private connection: the process-wide session bus connection is left untouched.
    const ObjectPtr<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
        address->c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, deadline.cancellable(), &error));
    if (bus == nullptr) {
        ErrorPtr(error).reset();
        return false;
    }
    // The list of activatable names is fetched only when nobody owns the service name yet.
    const bool available = secretServiceHasOwner(bus.get(), deadline.cancellable()) ||
                           secretServiceIsActivatable(bus.get(), deadline.cancellable());
    g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    return available;
}

// For service "pairing" and account "main" this gives "Nimbletrace Receiver: pairing (main)".
// Searches go by attributes and not by label, so the label does not affect which items are found.
std::string LibsecretItemAccess::itemLabel(const std::string& service, const std::string& account) {
    return "Nimbletrace Receiver: " + service + " (" + account + ")";
}

SecretItemRead LibsecretItemAccess::readData(const std::string& service,
                                             const std::string& account) {
    // Tested before connecting, because find() would report such names as a failed search and the
    // result would be unreadable instead of absent.
    if (!CollectionAccess::canName(service, account)) {
        return SecretItemRead::absent();
    }
    const CollectionAccess access(collection_, callTimeout_);
    if (access.reachable() && access.collection() == nullptr) {
        return SecretItemRead::absent();  // no such collection, so no such item
    }
    // A locked collection, a service that did not answer in time or a failed search are no
    // answer at all: the item may well be there.
    if (!access.isUnlocked()) {
        return SecretItemRead::unreadable();
    }
    const std::optional<ItemList> items = access.find(service, account);
    if (!items) {
        return SecretItemRead::unreadable();
    }
    if (items->get() == nullptr) {
        return SecretItemRead::absent();
    }
    // Several items can match. The first one that loads is returned and locked or failing ones are
    // passed over; if none loads, the result is unreadable, since an item does exist.
    for (GList* entry = items->get(); entry != nullptr; entry = entry->next) {
        if (auto data = loadSecret(SECRET_ITEM(entry->data), access.cancellable())) {
            return SecretItemRead::found(std::move(*data));
        }
    }
    return SecretItemRead::unreadable();
}

bool LibsecretItemAccess::writeData(const Bytes& data, const std::string& service,
                                    const std::string& account) {
    return replaceContent(data, service, account, Absent::create);
}

void LibsecretItemAccess::updateData(const Bytes& data, const std::string& service,
                                     const std::string& account) {
    // The result is dropped, but a failure still leaves its reason in lastFailure_.
    replaceContent(data, service, account, Absent::leave);
}

// True means that nothing was left to delete: a missing collection and a search without matches
// both count as success, while a locked collection or a failed search does not.
bool LibsecretItemAccess::deleteItem(const std::string& service, const std::string& account) {
    const CollectionAccess access(collection_, callTimeout_);
    if (access.reachable() && access.collection() == nullptr) {
        return true;  // no such collection, so no such item
    }
    if (!access.isUnlocked()) {
        return false;
    }
    const std::optional<ItemList> items = access.find(service, account);
    if (!items) {
        return false;
    }
    bool allDeleted = true;
    for (GList* entry = items->get(); entry != nullptr; entry = entry->next) {
        // The delete stands to the left of && so that one failure does not skip the remaining
        // copies. If the first of two fails, the second is still deleted and the result is false.
        allDeleted = deleteSecretItem(SECRET_ITEM(entry->data), access.cancellable()) && allDeleted;
    }
    return allDeleted;
}

// Does the work of writeData() and updateData(), which differ only in what happens when no item
// matches.
bool LibsecretItemAccess::replaceContent(const Bytes& data, const std::string& service,
                                         const std::string& account, Absent whenAbsent) {
    const CollectionAccess access(collection_, callTimeout_);
    // A collection that does not exist ends here too, as isUnlocked() is false without one; it is
    // not created.
    if (!access.isUnlocked()) {
        return failed("the keyring is locked or does not answer");
    }
    const std::optional<ItemList> items = access.find(service, account);
    if (!items) {
        return failed("the keyring does not answer");
    }
    const ValuePtr value = secretValue(data);
    if (items->get() != nullptr) {
        // Every copy gets the new content, so whichever one a later read finds is current.
        bool allSet = true;
        for (GList* entry = items->get(); entry != nullptr; entry = entry->next) {
            allSet =
                setSecret(SECRET_ITEM(entry->data), value.get(), access.cancellable()) && allSet;
        }
        // There is no rollback: after a failure some copies may hold the new content and others
        // the old.
        return allSet ? succeeded() : failed("the keyring did not take the new content");
    }
    // Leaving a missing item alone is not recorded as a failure, so lastFailure_ keeps its earlier
    // value.
    if (whenAbsent == Absent::leave) {
        return false;
    }
    // Cannot be refused for its names here, since find() has already built attributes from the
    // same two texts.
    const Attributes attributes = itemAttributes(service, account);
    GError* error = nullptr;
    const ObjectPtr<SecretItem> created(secret_item_create_sync(
        access.collection(), itemSchema(), attributes.get(), itemLabel(service, account).c_str(),
        value.get(), SECRET_ITEM_CREATE_NONE, access.cancellable(), &error));
    // Owns the error until the function returns, by which time failed() has its own copy of the
    // message.
    const ErrorPtr createError(error);
    if (created == nullptr) {
        return failed(createError ? createError->message : "the keyring did not create the item");
    }
    return succeeded();
}

// Returns false so that a caller can record the reason and report failure in one statement.
bool LibsecretItemAccess::failed(std::string why) {
    lastFailure_ = std::move(why);
    return false;
}

// Clears the reason left by an earlier failure, so that it is not taken for the outcome of this
// write.
bool LibsecretItemAccess::succeeded() {
    lastFailure_.clear();
    return true;
}

}  // namespace nimbletrace
