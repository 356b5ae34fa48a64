// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ReceiverCommandTable.hpp"

#include <algorithm>
#include <array>

#include "app/ListeningPortPreference.hpp"

namespace nimbletrace {
namespace {

using Table = ReceiverCommandTable;
using Command = Table::Command;
using Option = Table::Option;
using Argument = Table::Argument;
using Mode = ReceiverOptions::Mode;
using Verb = ReceiverOptions::Verb;

// Holds the commands and options as two constant tables, with the lookups over them. Each row
// carries its spellings, the group bits that tie options to commands, a refusal and its help text.
// An option fits a command when their bits overlap, and its apply function stores the value in
// ReceiverOptions. The lookups return pointers into the tables, which stay valid for the whole
// run, while the two word lists serve the suggestions for misspelt names. This mask is what the
// window start and serve have in common.
constexpr unsigned startOptions = Table::takesStart | Table::takesStore | Table::takesStoreSwitch;

// Shared by the rows of control mode. %c becomes the command; %o becomes the option that does not
// fit, or serve when both commands were named. The refusal of serve itself is empty, because each
// option without an onlyWith text is in a group serve takes. A new option that breaks this needs
// an onlyWith text, or serve needs a refusal, else the message would be blank.
constexpr std::string_view verbRefusal =
    "%c talks to the running receiver, so %o does not go with it.";
// Used by the row of set-pin; serve spells out the same choices in its own text, and
// applySecretStore lists them again in its message. A change to the store names has to reach all
// three.
constexpr std::string_view storeOptions = "[--secret-store auto|secret-service|file [--yes]]";

// clang-format off
constexpr std::array<Command, 15> commandRows{{
    {"", "", "", Argument::none, Mode::window, Verb::status, startOptions,
     "%o only goes with serve.",
     "[--port N] [--secret-store S [--yes]] [--pointer P] [--no-status-icon]\n"
     "      [--no-notifications]",
     "Open the window: it starts the background receiver when none runs, shows it, and\n"
     "leaves it running when it closes, so trusted devices can reconnect. A second start\n"
     "raises the open window."},
    {"serve", "--headless", "", Argument::none, Mode::serve, Verb::status,
     startOptions | Table::takesVerbose | Table::takesPairingOnStart, "",
     "[--verbose] [--open-pairing-on-start] [--port N]\n"
     "      [--secret-store auto|secret-service|file [--yes]]\n"
     "      [--pointer auto|x11|portal|wlroots|none] [--no-status-icon]\n"
     "      [--no-notifications]",
     "Run the receiver in the background, without a window, until quit, SIGINT or SIGTERM,\n"
     "printing one line per event (pointer, advertising, listening, status, pairing, refused\n"
     "or closed sessions; see the manual page). A second one says so and exits 1."},
    {"status", "--status", "", Argument::none, Mode::control, Verb::status, Table::takesNothing,
     verbRefusal, "",
     "Print the running receiver's status, listening port, pairing window, advertising,\n"
     "secret store and pointer as event lines."},
    {"devices", "--list-devices", "", Argument::none, Mode::control, Verb::listDevices,
     Table::takesNothing, verbRefusal, "",
     "Print one line per trusted device: ID, name and when it was last seen (ISO 8601 in\n"
     "UTC, or \"never\"), separated by tabs; the connected device's line ends in \"connected\"."},
    {"pair open", Table::openPairingAlias, "", Argument::none, Mode::control, Verb::openPairing,
     Table::takesNothing, verbRefusal, "", "Open the pairing window for 120 seconds."},
    {"pair close", "--close-pairing", "", Argument::none, Mode::control, Verb::closePairing,
     Table::takesNothing, verbRefusal, "", "Close the pairing window."},
    {"forget", "--forget", "ID", Argument::deviceID, Mode::control, Verb::forget,
     Table::takesNothing, verbRefusal, "",
     "Forget one trusted device: its connection closes and its token stops working."},
    {"forget-all", "--forget-all", "", Argument::none, Mode::control, Verb::forgetAll,
     Table::takesYes, verbRefusal, "[--yes]",
     "Forget every trusted device. Asks first on a terminal; --yes skips the question (and\n"
     "is needed when standard input is not a terminal)."},
    {"scrolling", "--invert-scrolling", "on|off", Argument::onOff, Mode::control,
     Verb::invertScrolling, Table::takesNothing, verbRefusal, "",
     "Invert the scrolling a controller sends (on), or not (off). The setting is kept."},
    {"watch", "--watch", "", Argument::none, Mode::control, Verb::watch, Table::takesVerbose,
     verbRefusal, "[--verbose]",
     "Print the event lines of serve for as long as the receiver runs."},
    {"request-pointer-permission", "--request-pointer-permission", "", Argument::none,
     Mode::control, Verb::requestPointerPermission, Table::takesNothing, verbRefusal, "",
     "Ask for the permission to drive the pointer where the backend can ask (the desktop\n"
     "portal's consent), then print the pointer line."},
    {"quit", "--quit", "", Argument::none, Mode::control, Verb::quit, Table::takesNothing,
     verbRefusal, "",
     "Quit the receiver: held buttons are released, the sessions and the listener close,\n"
     "and trusted devices cannot reconnect until it starts again."},
    {"set-pin", "--set-pin", "", Argument::none, Mode::setPIN, Verb::status,
     Table::takesStore | Table::takesStoreSwitch,
     "%c only takes --secret-store (and --yes with it).", storeOptions,
     "Set the Connection PIN: 8-12 digits, not repeated or sequential. On a terminal it asks\n"
     "twice and the PIN is never echoed; otherwise it reads one line from standard input.\n"
     "It goes through the running receiver when there is one, else into the secret store."},
    {"set-port", "--set-port", "N", Argument::savablePort, Mode::setPort, Verb::status,
     Table::takesNothing, "%c takes no other option.", "",
     "Save the port the receiver listens on from its next start: 1024 to 65535, for a\n"
     "firewall rule to name, or 0 (the default) to let the system choose."},
    {"help", "", "", Argument::none, Mode::help, Verb::status, Table::takesNothing,
     "%c takes no other option.", "", "Print this text, as --help does."},
}};
// clang-format on

std::optional<PointerBackendChoice> parsePointer(std::string_view text) {
    // The comparison is exact, so "X11" is not accepted for "x11". A new choice also has to be
    // added to the message in applyPointer and to the help texts of serve and --pointer.
    static constexpr std::pair<std::string_view, PointerBackendChoice> choices[] = {
        {"auto", PointerBackendChoice::automatic}, {"x11", PointerBackendChoice::x11},
        {"portal", PointerBackendChoice::portal},  {"wlroots", PointerBackendChoice::wlroots},
        {"none", PointerBackendChoice::none},
    };
    for (const auto& [name, choice] : choices) {
        if (text == name) {
            return choice;
        }
    }
    return std::nullopt;
}

// The apply functions share this signature so that a row can hold any of them: they get the
// options to change and the value as typed, and return a message when the value is wrong or
// nullopt when it was taken.
std::optional<std::string> applyPort(ReceiverOptions& options, std::string_view value) {
    options.port = ListeningPortPreference::parsePort(value);
    // Tests for a missing result, not for zero: port 0 is valid and lets the system choose. On
    // failure the port is left unset, which does no harm because the caller drops the options.
    if (!options.port) {
        return "--port needs a port number from 0 to 65535.";
    }
    return std::nullopt;
}

// The store is changed only once the value was understood. The reader looks at it again at the
// end, when it decides whether --yes may go with a command that can switch stores.
std::optional<std::string> applySecretStore(ReceiverOptions& options, std::string_view value) {
    const auto kind = parseSecretStoreKind(value);
    if (!kind) {
        return "--secret-store needs one of: auto, secret-service, file.";
    }
    options.secretStore = *kind;
    return std::nullopt;
}

// Given more than once, the last value stays: "--pointer x11 --pointer none" ends with none. An
// empty value, which is what a missing one arrives as, matches no choice and gets the message.
std::optional<std::string> applyPointer(ReceiverOptions& options, std::string_view value) {
    const auto pointer = parsePointer(value);
    if (!pointer) {
        return "--pointer needs one of: auto, x11, portal, wlroots, none.";
    }
    options.pointer = *pointer;
    return std::nullopt;
}

// A switch without a value: the reader passes empty text, so the parameter has no name and the
// function cannot fail.
std::optional<std::string> applyNoStatusIcon(ReceiverOptions& options, std::string_view) {
    options.statusIcon = false;
    return std::nullopt;
}

// Turns notifications off for this run without touching the saved preference, which
// publishNotifications then does not need to read.
std::optional<std::string> applyNoNotifications(ReceiverOptions& options, std::string_view) {
    options.notifications = false;
    return std::nullopt;
}

// Sets the flag whatever the command is; that only serve and watch take it is settled by the group
// bits in the row, not here.
std::optional<std::string> applyVerbose(ReceiverOptions& options, std::string_view) {
    options.verbose = true;
    return std::nullopt;
}

// One flag for two questions: forget-all's, and the switch to a store that holds none of the
// secrets. The row therefore carries two group bits, and the command decides which of them counts.
std::optional<std::string> applyYes(ReceiverOptions& options, std::string_view) {
    options.assumeYes = true;
    return std::nullopt;
}

// Reached in two ways: by the option itself, and by the older alias when it stands with a command
// that is not of control mode.
std::optional<std::string> applyOpenPairingOnStart(ReceiverOptions& options, std::string_view) {
    options.openPairingOnStart = true;
    return std::nullopt;
}

// clang-format off
constexpr std::array<Option, 8> optionRows{{
    {"--verbose", "", Table::takesVerbose, "--verbose only goes with serve or watch.",
     applyVerbose,
     "With serve or watch: also a line per connection, with the peer's address and how long\n"
     "its handshake took, and the developers' diagnostics on standard error (by area, as\n"
     "QT_LOGGING_RULES=\"nimbletrace.portal.debug=true\" turns on one)."},
    {Table::openPairingOnStart, "", Table::takesPairingOnStart, "", applyOpenPairingOnStart,
     "With serve: open the 120-second pairing window once the receiver has started. Fails\n"
     "when no valid Connection PIN is stored."},
    {"--port", "N", Table::takesStart, "", applyPort,
     "Listen on TCP port N for this run only (0: the system chooses). Without it, the port\n"
     "saved with set-port."},
    {"--secret-store", "S", Table::takesStore, "", applySecretStore,
     "Where the PIN, devices and identity are kept: secret-service, file, or auto (the\n"
     "default: the store recorded by the first run that stored a secret; before that the\n"
     "Secret Service when one answers, else file). A store named here that holds none of\n"
     "the secrets, while the recorded one holds them, is refused unless --yes is given too\n"
     "(nothing is deleted)."},
    {"--pointer", "P", Table::takesStart, "", applyPointer,
     "How pointer events are posted: auto (on Wayland wlroots where the compositor offers\n"
     "it, else the desktop portal; else X11 with XTEST), x11, portal (the desktop portal's\n"
     "remote desktop, which asks the user first), wlroots (the virtual pointer of sway and\n"
     "other wlroots compositors), or none (input is counted, not posted)."},
    {"--no-status-icon", "", Table::takesStart, "", applyNoStatusIcon,
     "Show no status icon. Otherwise, where the desktop has a tray, the receiver shows its\n"
     "status there, with a menu to open the window, add a device or quit."},
    {"--no-notifications", "", Table::takesStart, "", applyNoNotifications,
     "Send no desktop notifications (as the receiver.notifications preference set to false\n"
     "does). Otherwise, where a notification server runs, the receiver says when a connected\n"
     "device's input cannot move the pointer, when a device was paired, and when the pairing\n"
     "window closed after too many failed attempts."},
    {"--yes", "", Table::takesYes | Table::takesStoreSwitch,
     "--yes only goes with forget-all or --secret-store.", applyYes,
     "With forget-all: do not ask. With --secret-store: switch to a store that holds none of\n"
     "the secrets."},
}};
// clang-format on

}  // namespace

// Includes the nameless first row of the window start, so a loop over all commands has to expect
// an empty name. The size in the array's type must match the rows: too large a number would add
// blank entries at the end.
std::span<const Command> ReceiverCommandTable::commands() {
    return commandRows;
}

// The order of the rows matters a little beyond the help text: of two equally near names, the
// suggestion takes the one that comes first.
std::span<const Option> ReceiverCommandTable::options() {
    return optionRows;
}

// The window start must stay the first row. It is used when no command is named, and the lookups
// by name begin one row later to leave it out.
const Command& ReceiverCommandTable::windowStart() {
    return commandRows.front();
}

// Finds a command by its whole old spelling or by the first word of its name. "--forget" and
// "forget" both give the forget row, while "pair" gives "pair open", the first of the two that
// begin with it. A caller with a two-word command must go on to the other overload. Null when
// nothing matches.
const Command* ReceiverCommandTable::commandNamed(std::string_view word) {
    const auto found =
        std::find_if(commandRows.begin() + 1, commandRows.end(), [&](const auto& row) {
            // For a name without a space, find gives npos and substr then returns the whole name,
            // so "forget" does not match "forget-all".
            return row.alias == word || row.name.substr(0, row.name.find(' ')) == word;
        });
    return found == commandRows.end() ? nullptr : &*found;
}

// Finds a two-word command by both words, without joining them into a new string. Null when there
// is no such pair.
const Command* ReceiverCommandTable::commandNamed(std::string_view word, std::string_view second) {
    const auto found =
        std::find_if(commandRows.begin() + 1, commandRows.end(), [&](const auto& row) {
            // The lengths are compared first: "pair" and "open" need 4 + 1 + 4 = 9 characters, as
            // "pair open" has. That makes the index valid and leaves no room for extra text
            // between the two words.
            return row.name.size() == word.size() + 1 + second.size() &&
                   row.name.starts_with(word) && row.name[word.size()] == ' ' &&
                   row.name.ends_with(second);
        });
    return found == commandRows.end() ? nullptr : &*found;
}

const std::vector<std::string_view>& ReceiverCommandTable::commandWords() {
    // Built on the first call and kept; the words are views into the table's own text.
    static const auto words = [] {
        std::vector<std::string_view> found;
        for (const auto& row : commandRows) {
            const auto word = row.name.substr(0, row.name.find(' '));
            // Drops the empty name of the window start and the second "pair", so the 15 rows give
            // 13 words.
            if (!word.empty() && std::find(found.begin(), found.end(), word) == found.end()) {
                found.push_back(word);
            }
        }
        return found;
    }();
    return words;
}

const std::vector<std::string_view>& ReceiverCommandTable::optionWords() {
    static const auto words = [] {
        // The reader handles these two itself and no row holds them, so they are added by hand to
        // be suggested as well.
        std::vector<std::string_view> found{"--help", "--version"};
        for (const auto& row : optionRows) {
            found.push_back(row.name);
        }
        // The old command spellings are listed too, so that a slip in one of them is recognized;
        // unknownOption then shows the command's present name instead.
        for (const auto& row : commandRows) {
            // The window start and help have no old spelling.
            if (!row.alias.empty()) {
                found.push_back(row.alias);
            }
        }
        return found;
    }();
    return words;
}

// Matches the full name, dashes included, and gives null for anything else. Old command spellings
// are not found here; the reader looks those up among the commands before it asks for an option.
const Option* ReceiverCommandTable::optionNamed(std::string_view name) {
    const auto found = std::find_if(optionRows.begin(), optionRows.end(),
                                    [&](const auto& row) { return row.name == name; });
    return found == optionRows.end() ? nullptr : &*found;
}

}  // namespace nimbletrace
