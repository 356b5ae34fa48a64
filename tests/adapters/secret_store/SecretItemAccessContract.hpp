// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ports/SecretItemAccess.hpp"
#include "support/SecretItemReadPrinting.hpp"

namespace nimbletrace::testing {

/// One secret store opened for a contract test.
class ContractBackend {
  public:
    virtual ~ContractBackend() = default;
    virtual SecretItemAccess& items() = 0;
    /// Another accessor of the same stored items, as a later run of the receiver would open.
    virtual SecretItemAccess& secondAccessor() = 0;
};

/// How to open a backend; on failure the reason goes into whyNot.
struct ContractBackendMaker {
    std::string name;
    std::function<std::unique_ptr<ContractBackend>(std::string& whyNot)> open;
};

/// Names the backend in failure messages instead of dumping the maker's bytes.
void PrintTo(const ContractBackendMaker& maker, std::ostream* out);

/// The behaviour every secret item backend shares, run against each backend by instantiating
/// it with INSTANTIATE_TEST_SUITE_P.
class SecretItemAccessContractTest : public ::testing::TestWithParam<ContractBackendMaker> {
  protected:
    void SetUp() override;
    void TearDown() override;

    SecretItemAccess& items() { return backend_->items(); }
    SecretItemAccess& secondAccessor() { return backend_->secondAccessor(); }

    /// A service name unique to this process and test, so parallel runs sharing one keyring
    /// never meet; everything written under it is deleted after the test.
    std::string service(const std::string& suffix = "");

  private:
    std::unique_ptr<ContractBackend> backend_;
    std::vector<std::string> services_;
};

Bytes bytesOf(std::string_view text);

/// Test names from the maker's name.
std::string contractBackendName(const ::testing::TestParamInfo<ContractBackendMaker>& info);

}  // namespace nimbletrace::testing
