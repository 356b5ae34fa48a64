// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

namespace nimbletrace {

/// When the service asks for the pointer permission without anyone pressing a button.
///
/// A desktop portal grants the pointer per portal session, and a desktop ends that session at
/// every login, lock or restart of its portal: waiting for a button would leave the phone dead
/// after each. The moment to ask is when a trusted controller is in control, since the person
/// is then at the phone and in front of the screen. A dialog is asked once per controller
/// session: one the person dismissed is not put up again until the next controller session (or
/// a button), and only a permission that was granted and then lost asks again in the same
/// controller session, at its next input.
class PointerPermissionAsking {
  public:
    /// A trusted controller took control; `granted` is the permission read just now.
    bool asksWhenControllerAuthenticates(bool granted) {
        askedThisControllerSession_ = false;
        return asksIfMissing(granted);
    }

    /// An authorised controller's input arrived while the permission is `granted` or not.
    bool asksAtInput(bool granted) { return asksIfMissing(granted); }

    /// Every read of the permission, whoever made it.
    void permissionRead(bool granted) {
        if (wasGranted_ && !granted) {
            askedThisControllerSession_ = false;  // the desktop took it back: ask once more
        }
        wasGranted_ = granted;
    }

  private:
    bool asksIfMissing(bool granted) {
        if (granted || askedThisControllerSession_) {
            return false;
        }
        askedThisControllerSession_ = true;
        return true;
    }

    bool askedThisControllerSession_ = false;
    bool wasGranted_ = false;
};

}  // namespace nimbletrace
