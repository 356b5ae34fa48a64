// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Locks and unlocks the default collection of the Secret Service on the session bus, and lists
// the modification times of its items, for tests that run a private gnome-keyring. Unlocking
// takes the password from standard input and goes through gnome-keyring's own interface, which
// does not prompt. It also puts and gets an item's bytes whole, as the receiver's own schema
// holds them, for tests that damage an item. Usage: keyring_lock_driver lock | unlock |
// modified | put SERVICE ACCOUNT (bytes on standard input) | get SERVICE ACCOUNT
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <iostream>
#include <iterator>
#include <string>

#include "core/ApplicationIdentifier.hpp"

namespace {

// Runs one command per process against the Secret Service. put and get go straight through
// libsecret's password calls, while lock, unlock and modified first need a service proxy and the
// object path behind the default alias, which main obtains and frees. The exit status carries the
// outcome: 0 for success, 1 for a failure reported through fail, 2 for wrong usage and 3 for a
// lookup that finds nothing. The limit below bounds the D-Bus calls made here directly, not those
// libsecret makes itself.
constexpr gint callLimitMilliseconds = 5000;

// Takes over error and frees it. Only the local copy of the pointer is cleared, so a caller must
// not touch its own afterwards. Null is accepted and prints "failed" as the reason.
int fail(const char* what, GError* error) {
    std::cerr << what << ": " << (error != nullptr ? error->message : "failed") << '\n';
    g_clear_error(&error);
    return 1;
}

// Returns a reference the caller must release, or null when the call fails for whatever reason,
// since no error is collected.
GVariant* property(GDBusConnection* bus, const char* path, const char* interface,
                   const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        callLimitMilliseconds, nullptr, nullptr);
    if (reply == nullptr) {
        return nullptr;
    }
    GVariant* value = nullptr;
    // Unpacking "v" gives a new reference to the inner value, so it outlives the reply released
    // next.
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

int listModified(SecretService* service, const char* collection) {
    GDBusConnection* bus = g_dbus_proxy_get_connection(G_DBUS_PROXY(service));
    GVariant* items = property(bus, collection, "org.freedesktop.Secret.Collection", "Items");
    if (items == nullptr) {
        return fail("Items", nullptr);
    }
    GVariantIter iter;
    g_variant_iter_init(&iter, items);
    const gchar* item = nullptr;
    // "&o" lends a pointer into items instead of copying, so the path must not be freed and items
    // has to stay alive through the loop.
    while (g_variant_iter_next(&iter, "&o", &item)) {
        GVariant* modified = property(bus, item, "org.freedesktop.Secret.Item", "Modified");
        // An item whose time cannot be read is still listed, with 0, and does not change the exit
        // status.
        std::cout << item << ' ' << (modified ? g_variant_get_uint64(modified) : 0) << '\n';
        if (modified != nullptr) {
            g_variant_unref(modified);
        }
    }
    g_variant_unref(items);
    return 0;
}

int unlock(SecretService* service, const char* collection) {
    std::string password;
    // getline drops the newline, so a password piped in with a trailing line break is passed on
    // without it.
    std::getline(std::cin, password);
    SecretValue* value = secret_value_new(password.c_str(), -1, "text/plain");
    // Encoding needs the session that main opened with SECRET_SERVICE_OPEN_SESSION.
    GVariant* encoded = secret_service_encode_dbus_secret(service, value);
    secret_value_unref(value);
    GError* error = nullptr;
    // The proxy stands for another interface, so the method name is written with its interface in
    // front. "@" inserts the encoded secret as it is, and g_variant_new takes over its floating
    // reference.
    GVariant* reply = g_dbus_proxy_call_sync(
        G_DBUS_PROXY(service),
        "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface.UnlockWithMasterPassword",
        g_variant_new("(o@(oayays))", collection, encoded), G_DBUS_CALL_FLAGS_NONE,
        callLimitMilliseconds, nullptr, &error);
    if (reply == nullptr) {
        return fail("UnlockWithMasterPassword", error);
    }
    g_variant_unref(reply);
    return 0;
}

int lock(SecretService* service, const char* collection) {
    const gchar* paths[] = {collection, nullptr};
    gchar** locked = nullptr;
    GError* error = nullptr;
    const gint count =
        secret_service_lock_dbus_paths_sync(service, paths, nullptr, &locked, &error);
    g_strfreev(locked);
    // Exactly one path was passed, so a count of 1 is success. A count of 0 may come without an
    // error, which fail accepts.
    return count == 1 ? 0 : fail("Lock", error);
}

const SecretSchema* receiverSchema() {
    // The schema keeps only a pointer to these characters, so the string is static too and is
    // built before the schema.
    static const std::string name = std::string(nimbletrace::applicationIdentifier) + ".Secret";
    static const SecretSchema schema = [] {
        // Zeroing matters: the attribute list ends at the first entry without a name.
        SecretSchema s{};
        s.name = name.c_str();
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

int putItem(const char* service, const char* account) {
    std::cin >> std::noskipws;
    // Stream buffer iterators take the input unformatted up to its end, so spaces, newlines and
    // zero bytes are kept.
    const std::string bytes{std::istreambuf_iterator<char>(std::cin), {}};
    // The length is passed explicitly because the bytes may contain zeros.
    SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()),
                                          "application/octet-stream");
    GError* error = nullptr;
    const gboolean stored = secret_password_store_binary_sync(
        receiverSchema(), SECRET_COLLECTION_DEFAULT, "test item", value, nullptr, &error, "service",
        service, "account", account, nullptr);
    secret_value_unref(value);
    return stored ? 0 : fail("Store", error);
}

int getItem(const char* service, const char* account) {
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(
        receiverSchema(), nullptr, &error, "service", service, "account", account, nullptr);
    if (value == nullptr) {
        return error != nullptr ? fail("Lookup", error) : 3;  // 3: no such item
    }
    gsize length = 0;
    // The bytes belong to value, so they are written out before it is released.
    const gchar* bytes = secret_value_get(value, &length);
    std::cout.write(bytes, static_cast<std::streamsize>(length));
    secret_value_unref(value);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc >= 2 ? argv[1] : "";
    if (argc == 4 && command == "put") {
        return putItem(argv[2], argv[3]);
    }
    if (argc == 4 && command == "get") {
        return getItem(argv[2], argv[3]);
    }
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (service == nullptr) {
        return fail("Secret Service", error);
    }
    gchar* collection =
        secret_service_read_alias_dbus_path_sync(service, "default", nullptr, &error);
    // Null without an error means that no collection has the default alias.
    if (collection == nullptr) {
        return fail("ReadAlias default", error);
    }
    // Stays 2 for an unknown command, and for put or get with the wrong number of arguments, which
    // pass the branches above.
    int result = 2;
    if (command == "lock") {
        result = lock(service, collection);
    } else if (command == "unlock") {
        result = unlock(service, collection);
    } else if (command == "modified") {
        result = listModified(service, collection);
    } else {
        std::cerr << "usage: keyring_lock_driver lock | unlock | modified | put SERVICE "
                     "ACCOUNT | get SERVICE ACCOUNT\n";
    }
    g_free(collection);
    g_object_unref(service);
    return result;
}
