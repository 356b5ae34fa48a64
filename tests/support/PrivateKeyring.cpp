// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "support/PrivateKeyring.hpp"

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "adapters/secret_service/CallDeadline.hpp"

namespace nimbletrace::testing {
namespace {

// Creates, locks, unlocks and deletes a keyring collection over D-Bus for tests. The environment
// check contacts no service and nothing else here calls it, so a test must ask it before using the
// rest. Creation stores the collection's path only on success, and an empty path turns the later
// operations into no-ops that report failure or simply return. Calls to the service share one time
// limit of 5000 milliseconds each.
constexpr std::chrono::milliseconds callLimit{5000};
constexpr const char* internalInterface =
    "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface";
constexpr const char* scratchPassword = "nimbletrace-scratch-collection";

// Takes over the error: the text is copied first, then the error is freed. Only the local pointer
// is reset, so the caller must not use its own afterwards. Null is accepted and gives a fixed
// text.
std::string messageOf(GError* error) {
    std::string message = error != nullptr ? error->message : "no error reported";
    g_clear_error(&error);
    return message;
}

/// The password as a secret encoded for libsecret's session with the service.
GVariant* encodedPassword(SecretService* service) {
    // The length -1 tells libsecret that the string is null-terminated.
    SecretValue* value = secret_value_new(scratchPassword, -1, "text/plain");
    GVariant* encoded = secret_service_encode_dbus_secret(service, value);
    secret_value_unref(value);
    return encoded;
}

// The caller owns a non-null reply and must unref it. The failure text is written only when null
// is returned, so judge success by the reply, not by the text.
GVariant* callService(const char* method, GVariant* parameters, std::string& failure) {
    SecretService* service = secretService();
    if (service == nullptr) {
        failure = "no Secret Service";
        return nullptr;
    }
    const CallDeadline deadline(callLimit);
    GError* error = nullptr;
    // A dotted method name makes GDBusProxy use the interface in the name instead of the proxy's
    // own, which lets the ordinary service proxy reach the internal interface.
    GVariant* reply = g_dbus_proxy_call_sync(
        G_DBUS_PROXY(service), (std::string(internalInterface) + "." + method).c_str(), parameters,
        G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(callLimit.count()), deadline.cancellable(),
        &error);
    if (reply == nullptr) {
        failure = std::string(method) + ": " + messageOf(error);
    }
    return reply;
}

}  // namespace

std::optional<std::string> privateKeyringProblem() {
    const char* runtime = std::getenv("NIMBLETRACE_TEST_RUNTIME");
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The folder must be an absolute path; an empty or relative value is treated like a missing
    // one.
    if (runtime == nullptr || runtime[0] != '/') {
        return "NIMBLETRACE_TEST_RUNTIME is not set: run the tests through scripts/test, or "
               "source scripts/lib/test-services.sh and call start_test_services first";
    }
    // The closing slash keeps a sibling folder from matching: with the runtime folder /tmp/a, a
    // socket under /tmp/ab is refused.
    const std::string privateBus = std::string("unix:path=") + runtime + "/";
    if (bus == nullptr || !std::string_view(bus).starts_with(privateBus)) {
        return "DBUS_SESSION_BUS_ADDRESS is not the private test bus inside "
               "NIMBLETRACE_TEST_RUNTIME; refusing to touch another keyring";
    }
    return std::nullopt;
}

// The returned pointer is borrowed, so callers must not unref it. The session is opened here
// because encoding a secret for the service needs one. The reason for a failure is dropped, and
// callers see only null.
SecretService* secretService() {
    const CallDeadline deadline(callLimit);
    GError* error = nullptr;
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.cancellable(), &error);
    g_clear_error(&error);
    if (service != nullptr) {
        g_object_unref(service);  // libsecret keeps the shared instance alive
    }
    return service;
}

// Failure does not throw: the object then has an empty path and a text in failure(), so a test
// should check path() before going on.
ScratchKeyringCollection::ScratchKeyringCollection() {
    SecretService* service = secretService();
    if (service == nullptr) {
        failure_ = "no Secret Service";
        return;
    }
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    // The process id tells apart the collections of test processes running at the same time.
    const std::string label = "Nimbletrace test " + std::to_string(::getpid());
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
                          g_variant_new_string(label.c_str()));
    // The format's a{sv} part consumes the builder, while @ inserts the already built password
    // value as it is.
    GVariant* reply = callService(
        "CreateWithMasterPassword",
        g_variant_new("(a{sv}@(oayays))", &properties, encodedPassword(service)), failure_);
    if (reply != nullptr) {
        const gchar* path = nullptr;
        // The & in the format borrows a pointer into the reply, so the path must be copied before
        // the unref.
        g_variant_get(reply, "(&o)", &path);
        path_ = path;
        g_variant_unref(reply);
    }
}

ScratchKeyringCollection::~ScratchKeyringCollection() {
    if (path_.empty()) {
        return;
    }
    // An unlocked collection is deleted without a prompt; if one were asked for, the
    // collection stays in the test runtime folder, which is removed after the run.
    unlock();
    SecretService* service = secretService();
    if (service == nullptr) {
        return;
    }
    const CallDeadline deadline(callLimit);
    // The null error argument discards the reason for a failed deletion, as a destructor has no
    // result to report it through.
    GVariant* reply = g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), "org.freedesktop.secrets",
        path_.c_str(), "org.freedesktop.Secret.Collection", "Delete", nullptr,
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(callLimit.count()),
        deadline.cancellable(), nullptr);
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
}

bool ScratchKeyringCollection::lock() {
    SecretService* service = secretService();
    if (service == nullptr || path_.empty()) {
        return false;
    }
    const CallDeadline deadline(callLimit);
    // libsecret expects a null-terminated list of paths.
    const gchar* paths[] = {path_.c_str(), nullptr};
    gchar** locked = nullptr;
    GError* error = nullptr;
    const gint count = secret_service_lock_dbus_paths_sync(service, paths, deadline.cancellable(),
                                                           &locked, &error);
    g_strfreev(locked);
    // One path was asked for, so only a count of 1 is success. A count of 0 can come without an
    // error, and messageOf() then supplies its fixed text.
    if (count != 1) {
        failure_ = "Lock: " + messageOf(error);
        return false;
    }
    return true;
}

bool ScratchKeyringCollection::unlock() {
    SecretService* service = secretService();
    if (service == nullptr || path_.empty()) {
        return false;
    }
    // Sends the same password the collection was created with, so this also works after lock().
    GVariant* reply = callService(
        "UnlockWithMasterPassword",
        g_variant_new("(o@(oayays))", path_.c_str(), encodedPassword(service)), failure_);
    if (reply == nullptr) {
        return false;
    }
    g_variant_unref(reply);
    return true;
}

}  // namespace nimbletrace::testing
