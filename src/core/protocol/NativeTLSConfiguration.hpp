// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/Bytes.hpp"
#include "ports/TransportListener.hpp"

namespace nimbletrace {

/// How the listener's pre-shared keys and the identities that select them are derived. The
/// controller derives the same bytes from the same inputs, so every byte here is protocol.
/// `Native`: the controller's own TLS protocol, the word the stored PIN item's account carries.
struct NativeTLSConfiguration {
    struct Credential {
        enum class Kind { pairingCode, trustedToken };

        Kind kind = Kind::pairingCode;
        std::string value;  // the Connection PIN or the trust token: a secret

        /// Wiped when it goes, as every copy made of it is (copied rather than moved: a moved
        /// short string leaves its characters behind).
        ~Credential();

        static Credential pairingCode(std::string pin);
        static Credential trustedToken(std::string token);

        bool operator==(const Credential&) const = default;
    };

    /// The pre-shared key (32 bytes).
    static Bytes keyData(const Credential& credential);

    /// The identity a client presents to select the credential's key.
    static Bytes identity(const Credential& credential);

    /// Which kind of credential a client's identity stands for, whether or not the listener
    /// knows it; nothing for an identity of neither form.
    static std::optional<Credential::Kind> kindOfIdentity(std::string_view identity);

    /// One pre-shared key per credential, in the order given.
    static TLSParameters parameters(const std::vector<Credential>& credentials);
};

}  // namespace nimbletrace
