// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The Secret Service backend against the private gnome-keyring of the test services: the
// shared contract, locked collections, the schema and label of stored items, and whether a
// Secret Service is reported available.
#include "adapters/secret_service/LibsecretItemAccess.hpp"

#include <libsecret/secret.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "EnvironmentVariable.hpp"
#include "SecretItemAccessContract.hpp"
#include "adapters/secret_service/CallDeadline.hpp"
#include "app/RecordingSecretItemAccess.hpp"
#include "app/SecretStoreFactory.hpp"
#include "support/FakePorts.hpp"
#include "support/PrivateKeyring.hpp"

namespace nimbletrace::testing {
namespace {

// Exercises the libsecret adapter against a live private keyring: first the shared contract, then
// cases only this backend has. The contract maker and the fixture both ask privateKeyringProblem()
// first and fail with its text, so no test body runs without a keyring. Tests write through
// LibsecretItemAccess and then look at the same items with raw libsecret calls, held to callLimit,
// to see what was stored. The last two tests set environment variables to steer which bus or data
// folder is found.
constexpr std::chrono::milliseconds callLimit{5000};

class KeyringBackend : public ContractBackend {
  public:
    SecretItemAccess& items() override { return first_; }
    SecretItemAccess& secondAccessor() override { return second_; }

  private:
    // Two accessors built separately, so secondAccessor() can see what first_ wrote only if it
    // reached the keyring. Content kept merely inside first_ would fail the contract.
    LibsecretItemAccess first_;
    LibsecretItemAccess second_;
};

INSTANTIATE_TEST_SUITE_P(Backends, SecretItemAccessContractTest,
                         ::testing::Values(ContractBackendMaker{
                             "GnomeKeyringSecretService",
                             [](std::string& whyNot) -> std::unique_ptr<ContractBackend> {
                                 // Runs in the SetUp of each contract test. Returning null with
                                 // whyNot filled makes the assertion there fail with this reason,
                                 // so a missing keyring is a failure and not a silent skip.
                                 if (const auto problem = privateKeyringProblem()) {
                                     whyNot = *problem;
                                     return nullptr;
                                 }
                                 return std::make_unique<KeyringBackend>();
                             }}),
                         contractBackendName);

class LibsecretItemAccessGnomeKeyringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_FAIL returns from SetUp as a fatal failure, and GoogleTest then leaves out the
        // test body.
        if (const auto problem = privateKeyringProblem()) {
            GTEST_FAIL() << *problem;
        }
    }

    // The process id keeps parallel runs apart, but tests within one process share this name and
    // account. Each test that writes to the default collection therefore has to delete its item,
    // or a later one finds it where it expects none.
    const std::string service = "io.nimbletrace.receiver.test." + std::to_string(::getpid());
    const std::string account = "native-pairing-pin";
};

// Gives up the one reference the pointer owns. When that was the last one, GLib also frees the
// keys and values.
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

Attributes attributesOf(std::initializer_list<std::pair<const char*, std::string>> pairs) {
    // The table frees keys and values with g_free, so both must be g_strdup copies; pointers into
    // the pairs would be freed wrongly and would dangle once the list is gone.
    Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    for (const auto& [name, value] : pairs) {
        g_hash_table_insert(table.get(), g_strdup(name), g_strdup(value.c_str()));
    }
    return table;
}

/// Every item of the default collection with exactly these attributes, schema ignored.
std::vector<SecretItem*> findItems(const Attributes& attributes) {
    const CallDeadline deadline(callLimit);
    // The null schema makes libsecret match on attributes alone, and SECRET_SEARCH_ALL asks for
    // all matches where the default is one. Errors are not collected: a failed search gives a null
    // list and so an empty vector, which the caller's size check catches.
    GList* found = secret_service_search_sync(secretService(), nullptr, attributes.get(),
                                              SECRET_SEARCH_ALL, deadline.cancellable(), nullptr);
    std::vector<SecretItem*> items;
    for (GList* entry = found; entry != nullptr; entry = entry->next) {
        items.push_back(SECRET_ITEM(entry->data));
    }
    // Frees the list nodes only. The item references pass to the caller, who must g_object_unref
    // each one.
    g_list_free(found);
    return items;
}

std::string attributeOf(SecretItem* item, const char* name) {
    GHashTable* attributes = secret_item_get_attributes(item);
    // The value belongs to the table, so it is copied into text before the unref. A missing
    // attribute reads as empty text.
    const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, name));
    std::string text = value != nullptr ? value : "";
    g_hash_table_unref(attributes);
    return text;
}

std::string labelOf(SecretItem* item) {
    gchar* label = secret_item_get_label(item);
    std::string text = label != nullptr ? label : "";
    g_free(label);
    return text;
}

TEST_F(LibsecretItemAccessGnomeKeyringTest, LockedCollectionIsUnreadableWithoutAPrompt) {
    // A collection of its own is locked here, so the default one that other tests use stays open.
    ScratchKeyringCollection scratch;
    ASSERT_FALSE(scratch.path().empty()) << scratch.failure();
    LibsecretItemAccess items(scratch.path());
    ASSERT_TRUE(items.writeData(bytesOf("39172648"), service, account));
    ASSERT_TRUE(scratch.lock()) << scratch.failure();

    const auto start = std::chrono::steady_clock::now();
    // Locked must not look like absent: a caller could otherwise take an existing secret for one
    // never stored.
    EXPECT_EQ(items.readData(service, account), SecretItemRead::unreadable());
    EXPECT_FALSE(items.writeData(bytesOf("changed"), service, account));
    // updateData returns nothing, so its refusal shows only in the last read after unlocking.
    // Finding 39172648 there proves that neither this update nor the refused write and delete
    // touched the item.
    items.updateData(bytesOf("changed"), service, account);
    EXPECT_FALSE(items.deleteItem(service, account));
    // Each call gives up after the default time limit; ending well before it shows that
    // none of them waited on an unlock prompt.
    EXPECT_LT(std::chrono::steady_clock::now() - start, LibsecretItemAccess::defaultCallTimeout);

    ASSERT_TRUE(scratch.unlock()) << scratch.failure();
    EXPECT_EQ(items.readData(service, account), SecretItemRead::found(bytesOf("39172648")));
}

TEST_F(LibsecretItemAccessGnomeKeyringTest, ItemsCarryTheSchemaAndALabelWithoutTheSecret) {
    LibsecretItemAccess items;
    ASSERT_TRUE(items.writeData(bytesOf("39172648"), service, account));

    const auto found = findItems(attributesOf({{"service", service}, {"account", account}}));
    ASSERT_EQ(found.size(), 1u);
    // libsecret stores the schema's name as an extra attribute called xdg:schema, which is why a
    // plain attribute lookup can check it.
    EXPECT_EQ(attributeOf(found[0], "xdg:schema"), "io.nimbletrace.receiver.Secret");
    EXPECT_EQ(labelOf(found[0]), LibsecretItemAccess::itemLabel(service, account));
    // Keyring programs display labels, so the stored value must not appear in one.
    EXPECT_EQ(labelOf(found[0]).find("39172648"), std::string::npos);
    for (SecretItem* item : found) {
        g_object_unref(item);
    }
    EXPECT_TRUE(items.deleteItem(service, account));
}

// Another program's item that happens to use the same attribute names is not ours.
TEST_F(LibsecretItemAccessGnomeKeyringTest, OtherSchemasItemsAreLeftAlone) {
    // Zero initialisation matters: the first attribute with a null name ends the list, so only the
    // two set below count.
    SecretSchema other{};
    other.name = "org.example.Other";
    other.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    other.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    {
        const CallDeadline deadline(callLimit);
        ASSERT_TRUE(secret_password_store_sync(
            &other, SECRET_COLLECTION_DEFAULT, "other program", "theirs", deadline.cancellable(),
            nullptr, "service", service.c_str(), "account", account.c_str(), nullptr));
    }
    LibsecretItemAccess items;

    // The other program's item has the same service and account, so absent here shows that reads
    // are narrowed by schema.
    EXPECT_EQ(items.readData(service, account), SecretItemRead::absent());
    ASSERT_TRUE(items.writeData(bytesOf("ours"), service, account));
    EXPECT_EQ(items.readData(service, account), SecretItemRead::found(bytesOf("ours")));
    ASSERT_TRUE(items.deleteItem(service, account));

    const CallDeadline deadline(callLimit);
    gchar* theirs =
        secret_password_lookup_sync(&other, deadline.cancellable(), nullptr, "service",
                                    service.c_str(), "account", account.c_str(), nullptr);
    // Had deleteItem matched on attributes alone, this lookup would give null, which EXPECT_STREQ
    // reports without crashing. A non-fatal check also lets the cleanup below run.
    EXPECT_STREQ(theirs, "theirs");
    secret_password_free(theirs);
    secret_password_clear_sync(&other, deadline.cancellable(), nullptr, "service", service.c_str(),
                               "account", account.c_str(), nullptr);
}

TEST_F(LibsecretItemAccessGnomeKeyringTest, UnknownCollectionFailsEveryChange) {
    // No collection has this path. A missing item reads as absent and deletes as success, but here
    // nothing is known about the item, so the read is unreadable and the delete fails.
    LibsecretItemAccess items("/org/freedesktop/secrets/collection/nimbletrace_missing");

    EXPECT_FALSE(items.writeData(bytesOf("x"), service, account));
    EXPECT_EQ(items.readData(service, account), SecretItemRead::unreadable());
    EXPECT_FALSE(items.deleteItem(service, account));
}

TEST_F(LibsecretItemAccessGnomeKeyringTest, AvailableOnlyWhenTheSessionBusHasASecretService) {
    EXPECT_TRUE(LibsecretItemAccess::isAvailable());

    // The cast gives the braced list one element type; a bare nullptr beside string literals would
    // not compile.
    for (const char* address : {static_cast<const char*>(nullptr), "",
                                "autolaunch:", "unix:path=/nonexistent/nimbletrace-bus"}) {
        SCOPED_TRACE(address != nullptr ? address : "(unset)");
        const EnvironmentVariable changed("DBUS_SESSION_BUS_ADDRESS", address);
        EXPECT_FALSE(LibsecretItemAccess::isAvailable());
    }
}

TEST_F(LibsecretItemAccessGnomeKeyringTest, AutomaticChoiceTakesTheSecretService) {
    // Without a recorded store the automatic choice keeps to a file store that holds secrets:
    // an empty data folder of its own, so that other tests' files cannot decide it.
    char dataFolder[] = "/tmp/nimbletrace-automatic-choice.XXXXXX";
    // mkdtemp writes the final name over the X characters, so the path has to be a writable array
    // and not a literal.
    ASSERT_NE(::mkdtemp(dataFolder), nullptr);
    const EnvironmentVariable emptyDataFolder("XDG_DATA_HOME", dataFolder);
    std::string errorText;
    FakePreferences preferences;
    const auto backendOf = [](const std::unique_ptr<RecordingSecretItemAccess>& items) {
        // The factory wraps the backend it picks, so the cast looks inside the wrapper. Null means
        // either no store at all or a different backend, and one check covers both.
        return items ? dynamic_cast<LibsecretItemAccess*>(&items->backend()) : nullptr;
    };
    const auto items = makeSecretItemAccess(SecretStoreKind::automatic, preferences, errorText);
    EXPECT_NE(backendOf(items), nullptr);

    const auto required =
        makeSecretItemAccess(SecretStoreKind::secretService, preferences, errorText);
    EXPECT_NE(backendOf(required), nullptr);
    ::rmdir(dataFolder);
}

}  // namespace
}  // namespace nimbletrace::testing
