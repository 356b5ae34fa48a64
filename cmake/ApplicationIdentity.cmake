# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# The application's names, written once. The desktop entry, the AppStream data, the icons, the
# D-Bus service files and the systemd unit are configured from these, and the code reads them
# from the header src/core/ApplicationIdentifier.hpp.in makes.

# The application ID: desktop ID, icon name (and the status icons' prefix), AppStream ID, the
# window's D-Bus name (a D-Bus activatable desktop ID is its own bus name) and object path,
# and the prefix of the secret items, the data folder, the lock file and the autostart entry.
# It names the user's stored secrets and files, so it stays as it is.
set(NIMBLETRACE_APPLICATION_ID io.nimbletrace.receiver)
string(REPLACE "." "/" NIMBLETRACE_APPLICATION_OBJECT_PATH "/${NIMBLETRACE_APPLICATION_ID}")

# The background receiver's own bus name, a second name because the window owns the first:
# scripts, the systemd unit and the window's proxy call it by this name, so it stays.
set(NIMBLETRACE_RECEIVER_BUS_NAME io.nimbletrace.Receiver)

# The user unit that runs the background receiver, named as systemd's convention for desktop
# applications asks (app-<application ID>), from which the desktop portal reads the ID.
set(NIMBLETRACE_RECEIVER_UNIT app-${NIMBLETRACE_APPLICATION_ID}.service)

# Stored names from before the ID was chosen, kept so that nothing a user saved is lost:
# the preferences file $XDG_CONFIG_HOME/nimbletrace/receiver.ini (QSettings' organisation and
# application name), and the folder of the controller's kept tokens in $XDG_STATE_HOME.
set(NIMBLETRACE_PREFERENCES_ORGANIZATION nimbletrace)
set(NIMBLETRACE_PREFERENCES_APPLICATION receiver)
set(NIMBLETRACE_CONTROLLER_STATE_FOLDER nimbletrace-controller)

configure_file(${PROJECT_SOURCE_DIR}/src/core/ApplicationIdentifier.hpp.in
    ${PROJECT_BINARY_DIR}/generated/core/ApplicationIdentifier.hpp @ONLY)
