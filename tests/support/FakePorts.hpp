// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ports/PointerPermission.hpp"
#include "ports/Preferences.hpp"
#include "ports/ServiceAdvertiser.hpp"

namespace nimbletrace::testing {

class FakeServiceAdvertiser : public ServiceAdvertiser {
  public:
    void publish(const ServiceAdvertisement& advertisement) override {
        current = advertisement;
        // Keeps growing across withdraw(), which clears only the current advertisement, so tests
        // can check earlier ones.
        published.push_back(advertisement);
    }
    void withdraw() override { current.reset(); }
    void setStateHandler(std::function<void(const AdvertisingState&)> handler) override {
        stateHandler = std::move(handler);
    }

    /// Tells the service a new state, as the daemon's client does.
    void report(const AdvertisingState& state) {
        if (stateHandler) {
            stateHandler(state);
        }
    }

    std::optional<ServiceAdvertisement> current;
    std::vector<ServiceAdvertisement> published;
    std::function<void(const AdvertisingState&)> stateHandler;
};

class FakePointerPermission : public PointerPermission {
  public:
    bool isGranted() override {
        ++readCount;
        return granted;
    }
    // Only counts the request. The answer stays as it was until a test sets granted or calls
    // change().
    void request() override { ++requestCount; }
    std::string unavailableReason() const override { return reason; }
    void setChangeHandler(std::function<void()> handler) override {
        changeHandler = std::move(handler);
    }

    /// Changes the answer the way a desktop does on its own, telling whoever listens.
    void change(bool nowGranted) {
        // Set before the handler runs, so a handler that calls isGranted() sees the new answer.
        // Assigning granted directly changes it without telling anyone.
        granted = nowGranted;
        if (changeHandler) {
            changeHandler();
        }
    }

    bool granted = true;
    std::string reason = "no display";
    std::function<void()> changeHandler;
    int readCount = 0;
    int requestCount = 0;
};

// Each value type has its own map, so a key stored as a bool is not found as a string or an
// integer.
class FakePreferences : public Preferences {
  public:
    std::optional<bool> boolValue(const std::string& key) override {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<bool>(it->second);
    }
    bool setBool(const std::string& key, bool value) override {
        // A refused write leaves both the stored value and writeCount as they were.
        if (failsWrites) {
            return false;
        }
        values[key] = value;
        // Counts every successful write of any type, including one that stores the same value
        // again.
        ++writeCount;
        return true;
    }

    std::optional<std::string> stringValue(const std::string& key) override {
        auto it = strings.find(key);
        return it == strings.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool setString(const std::string& key, const std::string& value) override {
        if (failsWrites) {
            return false;
        }
        strings[key] = value;
        ++writeCount;
        return true;
    }

    std::optional<std::int64_t> integerValue(const std::string& key) override {
        auto it = integers.find(key);
        return it == integers.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
    }
    bool setInteger(const std::string& key, std::int64_t value) override {
        if (failsWrites) {
            return false;
        }
        integers[key] = value;
        ++writeCount;
        return true;
    }

    // Tests can fill these maps directly to start with saved values; doing so does not raise
    // writeCount.
    std::map<std::string, bool> values;
    std::map<std::string, std::string> strings;
    std::map<std::string, std::int64_t> integers;
    bool failsWrites = false;
    int writeCount = 0;
};

}  // namespace nimbletrace::testing
