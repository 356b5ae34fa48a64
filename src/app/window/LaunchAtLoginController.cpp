// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/LaunchAtLoginController.hpp"

#include "adapters/autostart/XdgAutostartEntry.hpp"

namespace nimbletrace {
namespace {

/// Stands in when no autostart folder can be named: never enabled, every request fails.
class UnavailableAutostartEntry : public AutostartEntry {
  public:
    bool isEnabled() override { return false; }
    bool setRegistered(bool, std::string& errorText) override {
        errorText =
            "Cannot find the autostart folder: neither XDG_CONFIG_HOME nor HOME is an absolute "
            "path.";
        return false;
    }
};

std::unique_ptr<AutostartEntry> autostartOfThisProgram() {
    const auto entry = XdgAutostartEntry::defaultEntryPath();
    if (!entry) {
        return std::make_unique<UnavailableAutostartEntry>();
    }
    // The background receiver, never the window: logging in makes reconnecting ready without
    // putting a window in front. Found through PATH, as the desktop entry's own Exec line is,
    // so the entry starts nothing private and names no folder of one installation.
    return std::make_unique<XdgAutostartEntry>(*entry, "nimbletrace-receiver",
                                               std::vector<std::string>{"--headless"});
}

}  // namespace

LaunchAtLoginController::LaunchAtLoginController(QObject* parent)
    : LaunchAtLoginController(autostartOfThisProgram(), parent) {}

LaunchAtLoginController::LaunchAtLoginController(std::unique_ptr<AutostartEntry> item,
                                                 QObject* parent)
    : QObject(parent), item_(std::move(item)), isEnabled_(item_->isEnabled()) {}

LaunchAtLoginController::~LaunchAtLoginController() = default;

void LaunchAtLoginController::setEnabled(bool enabled) {
    std::string errorText;
    const bool succeeded = item_->setRegistered(enabled, errorText);
    // Read back rather than taken from `enabled`, so a refused request leaves the real state
    // showing. A success also clears the message of an earlier failure.
    setIsEnabled(item_->isEnabled());
    setErrorMessage(succeeded ? QString() : QString::fromStdString(errorText));
}

void LaunchAtLoginController::setIsEnabled(bool enabled) {
    if (enabled != isEnabled_) {
        isEnabled_ = enabled;
        Q_EMIT isEnabledChanged();
    }
}

void LaunchAtLoginController::setErrorMessage(const QString& message) {
    if (message != errorMessage_) {
        errorMessage_ = message;
        Q_EMIT errorMessageChanged();
    }
}

}  // namespace nimbletrace
