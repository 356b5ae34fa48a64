// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace nimbletrace::testing {

/// Sets (or, with nullptr, unsets) an environment variable for the guard's lifetime.
class EnvironmentVariable {
  public:
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        // The value is copied before apply runs, since changing the environment can invalidate
        // getenv's pointer. A variable that was unset leaves saved_ empty, so the destructor
        // unsets it again.
        if (const char* current = std::getenv(name)) {
            saved_ = current;
        }
        apply(value);
    }
    ~EnvironmentVariable() { apply(saved_ ? saved_->c_str() : nullptr); }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

  private:
    void apply(const char* value) {
        if (value != nullptr) {
            ::setenv(name_.c_str(), value, 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

    std::string name_;
    std::optional<std::string> saved_;
};

}  // namespace nimbletrace::testing
