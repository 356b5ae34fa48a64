# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# The Debian package, made by CPack from the install rules: `cpack -G DEB` in a build tree
# (scripts/package does it all). dpkg-shlibdeps finds the shared libraries the programs link;
# Depends lists only what is loaded at run time without being linked.
include(GNUInstallDirs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nimbletrace-receiver)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "use an iPhone or iPad as a precision trackpad")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME nimbletrace-receiver)  # for a generator other than DEB

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(package_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "Nimbletrace maintainers <maintainers@users.noreply.c-seed-1bb96f87.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${NIMBLETRACE_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Nimbletrace Receiver lets an iPhone or iPad running the Nimbletrace app act as
a precision trackpad for this computer. The app finds the receiver on the
local network by DNS-SD and connects over TLS with a pre-shared key; a new
device pairs with the user's Connection PIN while a two-minute pairing window
is open, and paired devices reconnect with their own token.
.
The package holds the receiver with its window, a systemd user unit and a
D-Bus service that run it headless, firewall profiles for ufw and firewalld,
and nimbletrace-controller, a command-line controller for trying and scripting
a receiver without the phone.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's QML modules and the SVG image plugin are loaded, not linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, \
qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtqml-workerscript, \
libqt6svg6")
# Without qt6-wayland the window opens on a Wayland desktop all the same, through Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "avahi-daemon, gnome-keyring | org.freedesktop.secrets, dbus-user-session, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ufw | firewalld")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Files under /etc are configuration the administrator may change: dpkg keeps their changes on
# upgrade and removes them on purge.
set(package_control ${PROJECT_BINARY_DIR}/packaging)
file(WRITE ${package_control}/conffiles
    "${NIMBLETRACE_UFW_APPLICATIONS_DIR}/nimbletrace-receiver\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${package_control}/conffiles)

# Debian asks every package for its copyright notice and a compressed changelog.
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
configure_file(packaging/copyright ${package_control}/copyright @ONLY)
configure_file(packaging/changelog.in ${package_control}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${package_control}/changelog.Debian.gz
    COMMAND gzip -9nf -k changelog.Debian
    DEPENDS ${package_control}/changelog.Debian
    WORKING_DIRECTORY ${package_control})
add_custom_target(nimbletrace_package_changelog ALL
    DEPENDS ${package_control}/changelog.Debian.gz)
install(FILES ${package_control}/copyright ${package_control}/changelog.Debian.gz
    DESTINATION ${package_doc_dir})

include(CPack)
