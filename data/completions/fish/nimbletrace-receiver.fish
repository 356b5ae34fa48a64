# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# fish completion for nimbletrace-receiver; packaging.CompletionsMatchHelp holds it to --help.

complete -c nimbletrace-receiver -f
complete -c nimbletrace-receiver -l headless -d 'Run without a window until SIGINT or SIGTERM'
complete -c nimbletrace-receiver -l open-pairing -d 'Open the 120-second pairing window'
complete -c nimbletrace-receiver -l port -x -d 'Listen on this TCP port for this run'
complete -c nimbletrace-receiver -l secret-store -x -a 'auto secret-service file' -d 'Where the PIN, devices and identity are kept'
complete -c nimbletrace-receiver -l pointer -x -a 'auto x11 portal wlroots none' -d 'How pointer events are posted'
complete -c nimbletrace-receiver -l no-status-icon -d 'Show no status icon in the tray'
complete -c nimbletrace-receiver -l set-pin -d 'Set the Connection PIN'
complete -c nimbletrace-receiver -l set-port -x -d 'Save the port to listen on from the next start'
complete -c nimbletrace-receiver -l status -d "Print the running receiver's status"
complete -c nimbletrace-receiver -l list-devices -d 'Print the trusted devices'
complete -c nimbletrace-receiver -l close-pairing -d 'Close the pairing window'
complete -c nimbletrace-receiver -l forget -x -a '(nimbletrace-receiver --list-devices 2>/dev/null | cut -f1,2)' -d 'Forget one trusted device'
complete -c nimbletrace-receiver -l forget-all -d 'Forget every trusted device'
complete -c nimbletrace-receiver -l yes -d 'Do not ask before forgetting every device'
complete -c nimbletrace-receiver -l invert-scrolling -x -a 'on off' -d 'Invert the scrolling a controller sends'
complete -c nimbletrace-receiver -l watch -d 'Print the event lines as they happen'
complete -c nimbletrace-receiver -l quit -d 'Quit the background receiver'
complete -c nimbletrace-receiver -s h -l help -d 'Show the help'
