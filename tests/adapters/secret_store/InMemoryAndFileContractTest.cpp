// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The secret item contract on the in-memory fake the core tests use and on the file backend.
#include "SecretItemAccessContract.hpp"
#include "TemporaryFolder.hpp"
#include "adapters/secret_file/FileSecretItemAccess.hpp"
#include "support/InMemorySecretItemAccess.hpp"

namespace nimbletrace::testing {
namespace {

// One object plays both accessors, so checks through the second one look at the same state again.
class InMemoryBackend : public ContractBackend {
  public:
    SecretItemAccess& items() override { return items_; }
    SecretItemAccess& secondAccessor() override { return items_; }

  private:
    InMemorySecretItemAccess items_;
};

// Two separate accessors share one folder, so what the first writes must reach the second through
// the files. The temporary folder is declared first because both paths derive from it, and it
// outlives both accessors.
class FileBackend : public ContractBackend {
  public:
    SecretItemAccess& items() override { return first_; }
    SecretItemAccess& secondAccessor() override { return second_; }

  private:
    TemporaryFolder folder_;
    FileSecretItemAccess first_{folder_.path() / "store"};
    FileSecretItemAccess second_{folder_.path() / "store"};
};

// Each test opens a new backend, so no items carry over between tests. Neither maker can refuse to
// run, which is why both ignore the string for a reason.
INSTANTIATE_TEST_SUITE_P(
    Backends, SecretItemAccessContractTest,
    ::testing::Values(ContractBackendMaker{"InMemoryFake",
                                           [](std::string&) -> std::unique_ptr<ContractBackend> {
                                               return std::make_unique<InMemoryBackend>();
                                           }},
                      ContractBackendMaker{"FileBackend",
                                           [](std::string&) -> std::unique_ptr<ContractBackend> {
                                               return std::make_unique<FileBackend>();
                                           }}),
    contractBackendName);

}  // namespace
}  // namespace nimbletrace::testing
