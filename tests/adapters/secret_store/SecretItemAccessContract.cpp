// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "SecretItemAccessContract.hpp"

#include <unistd.h>

namespace nimbletrace::testing {
namespace {

// Every account a test uses, so TearDown can remove what it wrote.
const std::vector<std::string> accounts = {"records-v2", "a",  "abc",  "bc", "",
                                           "b/c",        "..", "../x", "x",  "X"};

// Valid only while a test runs, since current_test_info() is null otherwise. For parameterised
// tests the name includes the backend, as in DeleteRemovesTheItem/FileBackend, so backends get
// different service names.
std::string currentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

}  // namespace

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// GoogleTest accepts only letters, digits and underscores here and needs each name to be unique
// within the suite, so a maker's name must keep to that.
std::string contractBackendName(const ::testing::TestParamInfo<ContractBackendMaker>& row) {
    return row.param.name;
}

void PrintTo(const ContractBackendMaker& maker, std::ostream* out) {
    *out << maker.name;
}

void SecretItemAccessContractTest::SetUp() {
    std::string whyNot;
    backend_ = GetParam().open(whyNot);
    ASSERT_NE(backend_, nullptr) << GetParam().name << " cannot run: " << whyNot;
}

void SecretItemAccessContractTest::TearDown() {
    // GoogleTest calls TearDown even after SetUp failed, and then there is no backend to clean.
    if (backend_ == nullptr) {
        return;
    }
    // Tries every account under every service handed out, without knowing which were written. That
    // works because deleting a missing item counts as success. A test with a new account name must
    // add it to the list, or its item stays behind.
    for (const std::string& s : services_) {
        for (const std::string& account : accounts) {
            items().deleteItem(s, account);
        }
    }
}

std::string SecretItemAccessContractTest::service(const std::string& suffix) {
    std::string name = "io.nimbletrace.receiver.test." + std::to_string(::getpid()) + "." +
                       currentTestName() + suffix;
    // Noted before the caller writes anything, so items are removed even when an assertion ends
    // the test halfway.
    services_.push_back(name);
    return name;
}

TEST_P(SecretItemAccessContractTest, MissingItemReadsAsNothingAndDeletesAsGone) {
    const std::string s = service();

    EXPECT_EQ(items().readData(s, "a"), SecretItemRead::absent());
    EXPECT_TRUE(items().deleteItem(s, "a"));
}

TEST_P(SecretItemAccessContractTest, WriteCreatesThenReplacesTheWholeContent) {
    const std::string s = service();
    // The longer content goes first on purpose: a backend that overwrote in place without cutting
    // the end would leave a tail behind the two bytes of the second write.
    const Bytes longer = bytesOf(R"([{"id":"A","token":"first content, longer"}])");
    const Bytes shorter = bytesOf("[]");

    ASSERT_TRUE(items().writeData(longer, s, "records-v2"));
    EXPECT_EQ(items().readData(s, "records-v2"), SecretItemRead::found(longer));

    ASSERT_TRUE(items().writeData(shorter, s, "records-v2"));
    EXPECT_EQ(items().readData(s, "records-v2"), SecretItemRead::found(shorter));
    EXPECT_EQ(secondAccessor().readData(s, "records-v2"), SecretItemRead::found(shorter));
}

TEST_P(SecretItemAccessContractTest, ContentIsOpaqueBytes) {
    const std::string s = service();
    // Zero bytes at both ends catch handling as C strings, and 0xFF is never valid in UTF-8. The
    // content without bytes must read as found and empty, not as absent.
    const std::vector<Bytes> contents = {
        Bytes{0x00, 0xFF, 0x0A, 0x80, 0x00},
        Bytes{},
        Bytes(5000, 0x5A),
    };
    for (const Bytes& content : contents) {
        SCOPED_TRACE(content.size());
        ASSERT_TRUE(items().writeData(content, s, "a"));
        EXPECT_EQ(items().readData(s, "a"), SecretItemRead::found(content));
    }
}

TEST_P(SecretItemAccessContractTest, UpdateReplacesOnlyAnExistingItem) {
    const std::string s = service();

    // An update reports no result, so the read that follows is the only proof that it created
    // nothing.
    items().updateData(bytesOf("never created"), s, "a");
    EXPECT_EQ(items().readData(s, "a"), SecretItemRead::absent());

    ASSERT_TRUE(items().writeData(bytesOf("old"), s, "a"));
    items().updateData(bytesOf("new"), s, "a");
    EXPECT_EQ(items().readData(s, "a"), SecretItemRead::found(bytesOf("new")));
}

TEST_P(SecretItemAccessContractTest, DeleteRemovesTheItem) {
    const std::string s = service();
    ASSERT_TRUE(items().writeData(bytesOf("content"), s, "a"));

    EXPECT_TRUE(items().deleteItem(s, "a"));

    EXPECT_EQ(items().readData(s, "a"), SecretItemRead::absent());
    EXPECT_EQ(secondAccessor().readData(s, "a"), SecretItemRead::absent());
    // A second delete succeeds as well: the result says that the item is gone, not that this call
    // removed it.
    EXPECT_TRUE(items().deleteItem(s, "a"));
}

// Names that run together, hold path characters or differ only in case are separate items.
TEST_P(SecretItemAccessContractTest, ServiceAndAccountAddressExactlyOneItem) {
    // Joined without a separator, baseA with "bc" and base with "abc" give the same text, so a
    // backend that built its key that way would mix them up.
    const std::string base = service();
    const std::string baseA = service("a");
    const std::string baseSlash = service("/");
    const std::vector<std::pair<std::string, std::string>> names = {
        {base, "abc"},  {baseA, "bc"}, {base, "b/c"}, {baseSlash, "x"}, {base, ".."},
        {base, "../x"}, {base, ""},    {base, "x"},   {base, "X"},
    };
    // All nine are written before any is read. If the first two shared a key, index 0 would return
    // "item 1" and fail below.
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(items().writeData(bytesOf("item " + std::to_string(i)), names[i].first,
                                      names[i].second));
    }
    ASSERT_TRUE(items().deleteItem(base, "x"));

    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].second);
        // Only index 7 was deleted. Its neighbours "X" and the "x" under baseSlash must still hold
        // "item 8" and "item 3".
        const auto expected = names[i] == std::pair{base, std::string("x")}
                                  ? SecretItemRead::absent()
                                  : SecretItemRead::found(bytesOf("item " + std::to_string(i)));
        EXPECT_EQ(items().readData(names[i].first, names[i].second), expected);
    }
}

}  // namespace nimbletrace::testing
