// Choosing the secret store backend when no Secret Service can be reached.
#include "app/SecretStoreFactory.hpp"

#include <gtest/gtest.h>

#include "EnvironmentVariable.hpp"
#include "TemporaryFolder.hpp"
#include "adapters/secret_file/FileSecretItemAccess.hpp"

namespace nimbletrace::testing {
namespace {

struct KindCase {
    const char* text;
    std::optional<SecretStoreKind> kind;
};

class SecretStoreKindParsingTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(SecretStoreKindParsingTest, Parses) {
    EXPECT_EQ(parseSecretStoreKind(GetParam().text), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SecretStoreKindParsingTest,
    ::testing::Values(KindCase{"auto", SecretStoreKind::automatic},
                      KindCase{"secret-service", SecretStoreKind::secretService},
                      KindCase{"file", SecretStoreKind::file}, KindCase{"File", std::nullopt},
                      KindCase{"secret_service", std::nullopt}, KindCase{"", std::nullopt}));

class SecretStoreFactoryWithoutSecretServiceTest : public ::testing::Test {
  protected:
    TemporaryFolder data;
    EnvironmentVariable bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/nimbletrace-bus"};
    EnvironmentVariable dataHome{"XDG_DATA_HOME", data.path().c_str()};
    std::string errorText;
};

TEST_F(SecretStoreFactoryWithoutSecretServiceTest, AutomaticFallsBackToFilesInTheDataFolder) {
    const auto items = makeSecretItemAccess(SecretStoreKind::automatic, errorText);

    const auto* files = dynamic_cast<FileSecretItemAccess*>(items.get());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->folder(), data.path() / "io.nimbletrace.receiver");
}

TEST_F(SecretStoreFactoryWithoutSecretServiceTest, RequiredSecretServiceIsAClearError) {
    EXPECT_EQ(makeSecretItemAccess(SecretStoreKind::secretService, errorText), nullptr);
    EXPECT_NE(errorText.find("Secret Service"), std::string::npos);
}

TEST_F(SecretStoreFactoryWithoutSecretServiceTest, FilesNeedAnAbsoluteDataOrHomeFolder) {
    const EnvironmentVariable noDataHome("XDG_DATA_HOME", nullptr);
    const EnvironmentVariable noHome("HOME", "relative");

    EXPECT_EQ(makeSecretItemAccess(SecretStoreKind::file, errorText), nullptr);
    EXPECT_FALSE(errorText.empty());
}

}  // namespace
}  // namespace nimbletrace::testing
