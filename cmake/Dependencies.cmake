# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# System libraries from Debian 12 packages; scripts/install-deps installs them.
find_package(PkgConfig REQUIRED)
# TLS sessions and the core's hashing, wiping and constant-time compare: wolfSSL, whose DHE-PSK
# suite does not depend on how the system's OpenSSL or GnuTLS was built or configured (some
# builds and system policies remove finite-field DHE, which the controller's one suite needs),
# and which does that suite's server side in a third of mbed TLS 2.28's time.
pkg_check_modules(WOLFSSL REQUIRED IMPORTED_TARGET wolfssl)
find_package(nlohmann_json 3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(Threads REQUIRED)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xtst x11-xcb xcb-xtest)
pkg_check_modules(AVAHI REQUIRED IMPORTED_TARGET avahi-client)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# Descriptor watches go to GLib's main loop directly where Qt runs on it (libsecret needs it anyway).
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
if(NIMBLETRACE_APP)
    find_package(Qt6 REQUIRED COMPONENTS Core DBus Gui Qml Quick QuickControls2)
    # The wlroots pointer backend: a Wayland client whose protocol code wayland-scanner makes.
    pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
    find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
endif()
if(NIMBLETRACE_TESTS)
    find_package(GTest REQUIRED)
endif()
if(NIMBLETRACE_TESTS OR NIMBLETRACE_BENCH)
    # The tests' own TLS peer and a candidate of bench_tls_libraries: a TLS library other than
    # the product's. Debian's 2.28 ships no pkg-config file.
    find_path(MBEDTLS_INCLUDE_DIR mbedtls/ssl.h REQUIRED)
    find_library(MBEDTLS_LIBRARY mbedtls REQUIRED)
    find_library(MBEDX509_LIBRARY mbedx509 REQUIRED)
    find_library(MBEDCRYPTO_LIBRARY mbedcrypto REQUIRED)
    add_library(MbedTLS::mbedtls INTERFACE IMPORTED)
    target_include_directories(MbedTLS::mbedtls INTERFACE ${MBEDTLS_INCLUDE_DIR})
    target_link_libraries(MbedTLS::mbedtls
        INTERFACE ${MBEDTLS_LIBRARY} ${MBEDX509_LIBRARY} ${MBEDCRYPTO_LIBRARY})
endif()
if(NIMBLETRACE_BENCH)
    find_package(benchmark REQUIRED)
endif()
