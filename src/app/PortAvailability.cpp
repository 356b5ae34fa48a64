// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/PortAvailability.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace nimbletrace {
namespace {

bool bindFails(int family, std::uint16_t port) {
    const int probe = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return false;
    }
    const int on = 1;
    const int off = 0;
    ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int result = -1;
    if (family == AF_INET6) {
        ::setsockopt(probe, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        address.sin6_port = htons(port);
        result = ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        result = ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    const bool inUse = result != 0 && errno == EADDRINUSE;
    ::close(probe);
    return inUse;
}

}  // namespace

bool PortAvailability::isHeld(std::uint16_t port) {
    // The listener falls back to IPv4 alone where IPv6 is off; the probe does the same.
    const int probe = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool haveIPv6 = probe >= 0;
    if (haveIPv6) {
        ::close(probe);
    }
    return bindFails(haveIPv6 ? AF_INET6 : AF_INET, port);
}

}  // namespace nimbletrace
