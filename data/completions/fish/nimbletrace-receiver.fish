# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# fish completion for nimbletrace-receiver; packaging.CompletionsMatchHelp holds it to --help.

complete -c nimbletrace-receiver -f

# The commands, first on the line.
set -l commands serve status devices pair forget forget-all scrolling watch request-pointer-permission quit set-pin set-port help
complete -c nimbletrace-receiver -n "not __fish_seen_subcommand_from $commands" -a serve -d 'Run in the background, without a window'
complete -c nimbletrace-receiver -n "not __fish_seen_subcommand_from $commands" -a status -d "Print the running receiver's status"
complete -c nimbletrace-receiver -n "not __fish_seen_subcommand_from $commands" -a devices -d 'Print the trusted devices'
complete -c nimbletrace-receiver -n "not __fish_seen_subcommand_from $commands" -a pair -d 'Open or close the pairing window'
complete -c nimbletrace-receiver -n "not __fish_seen_subcommand_from $commands" -a forget -d 'Forget one trusted device'
complete -c nimbletrace-receiver -n "not __fish_seen_subcommand_from $commands" -a forget-all -d 'Forget every trusted device'
complete -c nimbletrace-receiver -n "not __fish_seen_subcommand_from $commands" -a scrolling -d 'Invert the scrolling a controller sends, or not'
complete -c nimbletrace-receiver -n "not __fish_seen_subcommand_from $commands" -a watch -d 'Print the event lines as they happen'
complete -c nimbletrace-receiver -n "not __fish_seen_subcommand_from $commands" -a request-pointer-permission -d 'Ask for the permission to drive the pointer'
complete -c nimbletrace-receiver -n "not __fish_seen_subcommand_from $commands" -a quit -d 'Quit the background receiver'
complete -c nimbletrace-receiver -n "not __fish_seen_subcommand_from $commands" -a set-pin -d 'Set the Connection PIN'
complete -c nimbletrace-receiver -n "not __fish_seen_subcommand_from $commands" -a set-port -d 'Save the port to listen on from the next start'
complete -c nimbletrace-receiver -n "not __fish_seen_subcommand_from $commands" -a help -d 'Print the help'
complete -c nimbletrace-receiver -n '__fish_seen_subcommand_from pair' -a 'open close'
complete -c nimbletrace-receiver -n '__fish_seen_subcommand_from scrolling' -a 'on off'
complete -c nimbletrace-receiver -n '__fish_seen_subcommand_from forget' -a '(nimbletrace-receiver devices 2>/dev/null | cut -f1,2)'

# The options.
complete -c nimbletrace-receiver -l verbose -d 'Also print a line per connection'
complete -c nimbletrace-receiver -l open-pairing-on-start -d 'With serve: open the pairing window once started'
complete -c nimbletrace-receiver -l port -x -d 'Listen on this TCP port for this run'
complete -c nimbletrace-receiver -l secret-store -x -a 'auto secret-service file' -d 'Where the PIN, devices and identity are kept'
complete -c nimbletrace-receiver -l pointer -x -a 'auto x11 portal wlroots none' -d 'How pointer events are posted'
complete -c nimbletrace-receiver -l no-status-icon -d 'Show no status icon in the tray'
complete -c nimbletrace-receiver -l no-notifications -d 'Send no desktop notifications'
complete -c nimbletrace-receiver -l yes -d 'Do not ask before forgetting every device, or switch the store'
complete -c nimbletrace-receiver -s h -l help -d 'Show the help'
complete -c nimbletrace-receiver -l version -d 'Print the version'

# The old spellings of the commands.
complete -c nimbletrace-receiver -l headless -d 'Old spelling of serve'
complete -c nimbletrace-receiver -l open-pairing -d 'Old spelling of pair open'
complete -c nimbletrace-receiver -l set-pin -d 'Old spelling of set-pin'
complete -c nimbletrace-receiver -l set-port -x -d 'Old spelling of set-port'
complete -c nimbletrace-receiver -l status -d 'Old spelling of status'
complete -c nimbletrace-receiver -l list-devices -d 'Old spelling of devices'
complete -c nimbletrace-receiver -l close-pairing -d 'Old spelling of pair close'
complete -c nimbletrace-receiver -l forget -x -a '(nimbletrace-receiver devices 2>/dev/null | cut -f1,2)' -d 'Old spelling of forget'
complete -c nimbletrace-receiver -l forget-all -d 'Old spelling of forget-all'
complete -c nimbletrace-receiver -l invert-scrolling -x -a 'on off' -d 'Old spelling of scrolling'
complete -c nimbletrace-receiver -l watch -d 'Old spelling of watch'
complete -c nimbletrace-receiver -l quit -d 'Old spelling of quit'
complete -c nimbletrace-receiver -l request-pointer-permission -d 'Old spelling of request-pointer-permission'
