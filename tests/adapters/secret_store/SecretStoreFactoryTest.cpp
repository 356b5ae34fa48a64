// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// Choosing the secret store backend: the recorded store, and when no Secret Service can be
// reached.
#include "app/SecretStoreFactory.hpp"

#include <gtest/gtest.h>

#include "EnvironmentVariable.hpp"
#include "TemporaryFolder.hpp"
#include "adapters/secret_file/FileSecretItemAccess.hpp"
#include "app/RecordingSecretItemAccess.hpp"
#include "support/FakePorts.hpp"
#include "support/InMemorySecretItemAccess.hpp"

namespace nimbletrace::testing {
namespace {

// Follows the choice of a secret store from its text name to an opened backend. Tables of cases
// drive parseSecretStoreKind and chooseSecretStore, which weighs the request, the recorded store
// and whether a Secret Service answers. The record links one run to the next:
// RecordingSecretItemAccess sets it when a write succeeds, and an automatic choice later follows
// it. The wrapper is tested on an in-memory backend with fake preferences, while the factory tests
// point the session bus at a nonexistent socket.
struct KindCase {
    const char* text;
    std::optional<SecretStoreKind> kind;
};

class SecretStoreKindParsingTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(SecretStoreKindParsingTest, Parses) {
    // Matching is exact: "File" and "secret_service" give no kind, and neither is taken for the
    // nearest spelling or for automatic.
    EXPECT_EQ(parseSecretStoreKind(GetParam().text), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SecretStoreKindParsingTest,
    ::testing::Values(KindCase{"auto", SecretStoreKind::automatic},
                      KindCase{"secret-service", SecretStoreKind::secretService},
                      KindCase{"file", SecretStoreKind::file}, KindCase{"File", std::nullopt},
                      KindCase{"secret_service", std::nullopt}, KindCase{"", std::nullopt}));

constexpr auto automatic = SecretStoreKind::automatic;
constexpr auto secretService = SecretStoreKind::secretService;
constexpr auto file = SecretStoreKind::file;

struct ChoiceCase {
    const char* name;
    SecretStoreKind requested;
    // Nothing means that no store has been recorded yet, as on a first run.
    std::optional<SecretStoreKind> recorded;
    bool secretServiceAvailable;
    std::optional<SecretStoreKind> chosen;  // nothing: an error for the user
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChoiceCase.
void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.name;
}

class SecretStoreChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SecretStoreChoiceTest, Chooses) {
    const auto& c = GetParam();
    std::string errorText;

    const auto chosen = chooseSecretStore(
        c.requested, c.recorded, [&] { return c.secretServiceAvailable; }, errorText);

    EXPECT_EQ(chosen, c.chosen);
    // Error text and a choice exclude each other. With automatic requested, secretService recorded
    // and none available, chosen is empty and the text must not be; in the rows that choose a
    // store, the text must stay empty.
    EXPECT_EQ(errorText.empty(), c.chosen.has_value()) << errorText;
}

// An explicit request beats the record. Automatic follows the record, and without one takes the
// Secret Service if available, otherwise files. A recorded Secret Service that is gone gives an
// error and not files, because a second store would hide the secrets already in the first.
INSTANTIATE_TEST_SUITE_P(
    Requests, SecretStoreChoiceTest,
    ::testing::Values(
        ChoiceCase{"autoFirstRunWithSecretService", automatic, std::nullopt, true, secretService},
        ChoiceCase{"autoFirstRunWithoutSecretService", automatic, std::nullopt, false, file},
        ChoiceCase{"autoKeepsToRecordedFilesBesideASecretService", automatic, file, true, file},
        ChoiceCase{"autoKeepsToRecordedSecretService", automatic, secretService, true,
                   secretService},
        ChoiceCase{"autoRefusesToStartASecondStoreWhenTheRecordedOneIsGone", automatic,
                   secretService, false, std::nullopt},
        ChoiceCase{"explicitFileWinsOverTheRecord", file, secretService, true, file},
        ChoiceCase{"explicitSecretServiceWinsOverTheRecord", secretService, file, true,
                   secretService},
        ChoiceCase{"explicitSecretServiceThatIsMissing", secretService, std::nullopt, false,
                   std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SecretStoreChoiceMessageTest, RecordedStoreThatIsMissingIsNamed) {
    std::string errorText;
    // The returned choice is ignored, as the table covers it. Here the message must name the
    // missing store and the option with which the user can pick another.
    chooseSecretStore(
        automatic, secretService, [] { return false; }, errorText);
    EXPECT_NE(errorText.find("Secret Service"), std::string::npos) << errorText;
    EXPECT_NE(errorText.find("--secret-store"), std::string::npos) << errorText;
}

// The record follows the secrets: made by the first secret actually stored, never by reads,
// deletes or a write that failed.
TEST(RecordingSecretItemAccessTest, RecordsItsStoreWhenItFirstStoresASecret) {
    FakePreferences preferences;
    auto backend = std::make_unique<InMemorySecretItemAccess>();
    // Taken before the move below. Moving a unique_ptr hands over the pointer and leaves the
    // object in place, so the reference holds as long as items lives.
    auto& memory = *backend;
    RecordingSecretItemAccess items(std::move(backend), file, preferences);
    const Bytes secret{'4', '8'};

    items.readData("s", "a");
    items.deleteItem("s", "a");
    memory.failAll(InMemorySecretItemAccess::Operation::write);
    EXPECT_FALSE(items.writeData(secret, "s", "a"));
    EXPECT_FALSE(preferences.stringValue(secretStorePreferenceKey));

    memory.failAll(InMemorySecretItemAccess::Operation::write, false);
    // A different store is recorded beforehand, so the successful write must replace the old value
    // with the kind given to the constructor, here "file", and not merely fill a gap.
    preferences.setString(secretStorePreferenceKey, "secret-service");
    ASSERT_TRUE(items.writeData(secret, "s", "a"));
    EXPECT_EQ(preferences.stringValue(secretStorePreferenceKey), "file");
    EXPECT_EQ(memory.text("s", "a"), "48");
}

// A store that cannot be recorded would be passed over by the next `auto` start: the write
// that would have made it the store fails, and what the item held before is back.
TEST(RecordingSecretItemAccessTest, AStoreThatCannotBeRecordedKeepsNothing) {
    // Both cases are needed: undoing a write by deleting the item would pass for a new item but
    // lose the "11" of an existing one.
    for (const bool itemExisted : {false, true}) {
        SCOPED_TRACE(itemExisted ? "an item that existed" : "a new item");
        FakePreferences preferences;
        preferences.failsWrites = true;
        auto backend = std::make_unique<InMemorySecretItemAccess>();
        auto& memory = *backend;
        if (itemExisted) {
            memory.putText("s", "a", "11");
        }
        RecordingSecretItemAccess items(std::move(backend), file, preferences);

        EXPECT_FALSE(items.writeData(Bytes{'4', '8'}, "s", "a"));
        // updateData cannot report failure, so the memory check below covers it: neither "48" nor
        // "49" may remain.
        items.updateData(Bytes{'4', '9'}, "s", "a");

        EXPECT_EQ(memory.text("s", "a"),
                  itemExisted ? std::optional<std::string>("11") : std::nullopt);
        EXPECT_FALSE(preferences.stringValue(secretStorePreferenceKey));

        // The same wrapper is used again, so an earlier failure to record must not stick: once
        // preferences accept writes, the next write both stores and records.
        preferences.failsWrites = false;
        EXPECT_TRUE(items.writeData(Bytes{'4', '8'}, "s", "a"));
        EXPECT_EQ(preferences.stringValue(secretStorePreferenceKey), "file");
    }
}

class SecretStoreFactoryWithoutSecretServiceTest : public ::testing::Test {
  protected:
    // Must be declared before dataHome, whose initialiser reads data.path(); members are
    // initialised in the order of declaration.
    TemporaryFolder data;
    EnvironmentVariable bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/nimbletrace-bus"};
    EnvironmentVariable dataHome{"XDG_DATA_HOME", data.path().c_str()};
    FakePreferences preferences;
    std::string errorText;
};

TEST_F(SecretStoreFactoryWithoutSecretServiceTest, AutomaticFallsBackToFilesInTheDataFolder) {
    auto items = makeSecretItemAccess(automatic, preferences, errorText);

    auto* recording = dynamic_cast<RecordingSecretItemAccess*>(items.get());
    // Fatal, because the next line goes through this pointer. The second check is fatal for the
    // same reason.
    ASSERT_NE(recording, nullptr);
    const auto* files = dynamic_cast<FileSecretItemAccess*>(&recording->backend());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->folder(), data.path() / "io.nimbletrace.receiver");
}

TEST_F(SecretStoreFactoryWithoutSecretServiceTest, RequiredSecretServiceIsAClearError) {
    EXPECT_EQ(makeSecretItemAccess(secretService, preferences, errorText), nullptr);
    EXPECT_NE(errorText.find("Secret Service"), std::string::npos);
}

TEST_F(SecretStoreFactoryWithoutSecretServiceTest, RecordedSecretServiceIsNotReplacedByFiles) {
    // Stands for an earlier run that stored its secrets in the Secret Service.
    preferences.setString(secretStorePreferenceKey, "secret-service");

    EXPECT_EQ(makeSecretItemAccess(automatic, preferences, errorText), nullptr);
    EXPECT_NE(errorText.find("recorded"), std::string::npos) << errorText;
    // A refusal must leave no trace: an empty file store created here could be mistaken for one in
    // use.
    EXPECT_FALSE(std::filesystem::exists(data.path() / "io.nimbletrace.receiver"));
}

TEST_F(SecretStoreFactoryWithoutSecretServiceTest, FilesNeedAnAbsoluteDataOrHomeFolder) {
    // Overrides the fixture's data folder for this test. HOME has to be changed as well, since by
    // the XDG rules it supplies the default once XDG_DATA_HOME is unset.
    const EnvironmentVariable noDataHome("XDG_DATA_HOME", nullptr);
    const EnvironmentVariable noHome("HOME", "relative");

    EXPECT_EQ(makeSecretItemAccess(file, preferences, errorText), nullptr);
    EXPECT_FALSE(errorText.empty());
}

}  // namespace
}  // namespace nimbletrace::testing
