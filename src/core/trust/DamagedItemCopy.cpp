// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "core/trust/DamagedItemCopy.hpp"

#include "core/crypto/SecretErasure.hpp"

namespace nimbletrace {
namespace {

std::string copyAccount(const std::string& account, std::size_t number) {
    std::string name = account + std::string(DamagedItemCopy::suffix);
    return number == 1 ? name : name + '-' + std::to_string(number);
}

}  // namespace

std::optional<std::string> DamagedItemCopy::keep(SecretItemAccess& items,
                                                 const std::string& service,
                                                 const std::string& account, const Bytes& data) {
    for (std::size_t number = 1; number <= maximumCopies; ++number) {
        std::string name = copyAccount(account, number);
        SecretItemRead earlier = items.readData(service, name);
        if (earlier.isUnreadable()) {
            return std::nullopt;  // a copy that cannot be seen may be the one to keep
        }
        if (earlier.isAbsent()) {
            return items.writeData(data, service, name) ? std::optional(std::move(name))
                                                        : std::nullopt;
        }
        const bool same = earlier.data() == data;
        eraseSecret(earlier.data());
        if (same) {
            return name;
        }
    }
    return std::nullopt;
}

}  // namespace nimbletrace
