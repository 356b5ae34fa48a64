# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# fish completion for nimbletrace-controller; packaging.CompletionsMatchHelp holds it to --help.

set -l commands browse pair resume
complete -c nimbletrace-controller -f
complete -c nimbletrace-controller -n "not __fish_seen_subcommand_from $commands" -a browse -d 'List the receivers DNS-SD finds'
complete -c nimbletrace-controller -n "not __fish_seen_subcommand_from $commands" -a pair -d 'Pair with the PIN in $NIMBLETRACE_PIN'
complete -c nimbletrace-controller -n "not __fish_seen_subcommand_from $commands" -a resume -d 'Connect with the kept token'
complete -c nimbletrace-controller -l receiver -x -d 'A receiver ID or instance name, as browse prints them'
complete -c nimbletrace-controller -l host -x -a '(__fish_print_hostnames)' -d "The receiver's address"
complete -c nimbletrace-controller -l port -x -d "The receiver's port"
complete -c nimbletrace-controller -l pair -d 'Use the pairing identity and the key of the PIN'
complete -c nimbletrace-controller -l resume -d 'Use the trust identity and key of the token'
complete -c nimbletrace-controller -l send-pair -d 'Also send a pair message with the PIN first'
complete -c nimbletrace-controller -l send-resume -d 'Also send a resume message with the token first'
complete -c nimbletrace-controller -l secret-from-stdin -d 'Read the PIN or token from the first line of standard input'
complete -c nimbletrace-controller -l device-id -x -d 'deviceID of pair and resume messages'
complete -c nimbletrace-controller -l device-name -x -d 'deviceName of pair and resume messages'
complete -c nimbletrace-controller -l token-file -r -F -d 'Where the token is saved and read'
complete -c nimbletrace-controller -l linger-ms -x -d 'How long to wait for replies after standard input ends'
complete -c nimbletrace-controller -l timeout-ms -x -d 'Limit for finding, connecting and the handshake'
complete -c nimbletrace-controller -l heartbeat-ms -x -d 'Idle time before a heartbeat'
complete -c nimbletrace-controller -s h -l help -d 'Show the help'
complete -c nimbletrace-controller -l version -d 'Print the version'
