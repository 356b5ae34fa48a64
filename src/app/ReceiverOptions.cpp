// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ReceiverOptions.hpp"

#include "app/ListeningPortPreference.hpp"

namespace nimbletrace {
namespace {

using Parsed = ReceiverOptions::Parsed;

// A failure carries a message and no options; parse() returns the reverse on success, options and
// an empty message.
Parsed failure(std::string message) {
    return {std::nullopt, std::move(message)};
}

// Matches whole words in lower case, so "X11" gives nothing and parse() answers with the list of
// accepted names.
std::optional<PointerBackendChoice> parsePointer(std::string_view text) {
    if (text == "auto") {
        return PointerBackendChoice::automatic;
    }
    if (text == "x11") {
        return PointerBackendChoice::x11;
    }
    if (text == "portal") {
        return PointerBackendChoice::portal;
    }
    if (text == "wlroots") {
        return PointerBackendChoice::wlroots;
    }
    if (text == "none") {
        return PointerBackendChoice::none;
    }
    return std::nullopt;
}

/// Splits "--name=value" so both "--port 4000" and "--port=4000" work.
std::pair<std::string_view, std::optional<std::string_view>> splitInlineValue(
    std::string_view argument) {
    // Splits at the first '=', so a value may contain more of them: "--forget=a=b" gives
    // "--forget" and "a=b". "--port=" gives an empty value, which differs from no value: parse()
    // then does not take the next argument. Both views point into the argument's own characters,
    // which must outlive them.
    const auto equals = argument.find('=');
    // Anything not starting with "--" stays whole, '=' included, and so matches no option name in
    // parse().
    if (!argument.starts_with("--") || equals == std::string_view::npos) {
        return {argument, std::nullopt};
    }
    return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// The outer optional tells "off" (a false value) from text that is neither word (no value). Test
// it for presence before reading the bool.
std::optional<bool> parseOnOff(std::string_view text) {
    if (text == "on") {
        return true;
    }
    if (text == "off") {
        return false;
    }
    return std::nullopt;
}

using Verb = ReceiverOptions::Verb;

/// The verbs that take no value.
std::optional<Verb> flagVerb(std::string_view name) {
    // A new verb without a value needs just a row here for parse() to accept it. --open-pairing is
    // left out because it is a verb or a start option depending on --headless; --forget and
    // --invert-scrolling are left out because they read a value.
    static constexpr std::pair<std::string_view, Verb> verbs[] = {
        {"--status", Verb::status},
        {"--list-devices", Verb::listDevices},
        {"--close-pairing", Verb::closePairing},
        {"--forget-all", Verb::forgetAll},
        {"--watch", Verb::watch},
        {"--quit", Verb::quit},
        {"--request-pointer-permission", Verb::requestPointerPermission},
    };
    for (const auto& [verbName, verb] : verbs) {
        if (name == verbName) {
            return verb;
        }
    }
    return std::nullopt;
}

}  // namespace

// Works in two passes. The loop reads the arguments in any order and notes what was given; the
// checks after it decide which combinations go together and settle the mode, trying --set-port,
// then --set-pin, then a start without a verb, then a verb for the running receiver. Element 0 is
// read as an option, so the caller must leave out the program's name.
Parsed ReceiverOptions::parse(const std::vector<std::string_view>& arguments) {
    ReceiverOptions options;
    bool headless = false;
    bool setPIN = false;
    bool setPort = false;
    bool portGiven = false;
    bool startOptionGiven = false;  // --port, --pointer, --secret-store or --no-status-icon
    // Holds the verbs' spellings in the order given, for the messages. Repeats count, so "--status
    // --status" makes two entries and is refused below.
    std::vector<std::string> verbsGiven;
    // options.verb keeps the last verb taken; the size check on verbsGiven later makes sure that
    // it was also the sole one.
    const auto takeVerb = [&](Verb verb, std::string_view name) {
        options.verb = verb;
        verbsGiven.emplace_back(name);
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto [name, inlineValue] = splitInlineValue(arguments[i]);
        // An inline value wins; otherwise the next argument is consumed by moving i. For "--port
        // 4000", i steps onto "4000" and the loop's own increment then passes it. Call it once per
        // option, as a second call could consume another argument. At the end of the list it gives
        // nothing, and the option's branch reports the failure.
        const auto takeValue = [&]() -> std::optional<std::string_view> {
            if (inlineValue) {
                return inlineValue;
            }
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            return std::nullopt;
        };
        // Returns at once, so later arguments are not read and the combination checks do not run.
        // A mistake standing before --help is still reported first.
        if (name == "--help" || name == "-h") {
            options.mode = Mode::help;
            return {options, {}};
        }
        // Options without a value require that none was attached. "--version=1" therefore falls
        // through the whole chain and ends as an unknown option.
        if (name == "--version" && !inlineValue) {
            options.mode = Mode::version;
            return {options, {}};
        }
        if (name == "--headless" && !inlineValue) {
            headless = true;
        } else if (name == "--set-pin" && !inlineValue) {
            setPIN = true;
        } else if (name == "--open-pairing" && !inlineValue) {
            // Whether this is a start option or a verb cannot be known yet, because --headless may
            // still follow. The choice is made after the loop.
            options.openPairingOnStart = true;
        } else if (name == "--no-status-icon" && !inlineValue) {
            options.statusIcon = false;
            startOptionGiven = true;
        } else if (const auto verb = flagVerb(name); verb && !inlineValue) {
            takeVerb(*verb, name);
        } else if (name == "--yes" && !inlineValue) {
            options.assumeYes = true;
        } else if (name == "--verbose" && !inlineValue) {
            options.verbose = true;
        } else if (name == "--forget") {
            const auto value = takeValue();
            // Refuses a missing ID as well as the empty one from "--forget=". Whether the text is
            // an ID of a known device is not checked here.
            if (!value || value->empty()) {
                return failure("--forget needs the ID of a trusted device (see --list-devices).");
            }
            options.deviceID = std::string(*value);
            takeVerb(Verb::forget, name);
        } else if (name == "--invert-scrolling") {
            const auto value = takeValue();
            // A missing value and an unreadable one both end up as no value, so one message covers
            // the two. The options below that read a value do the same.
            const auto invert = value ? parseOnOff(*value) : std::nullopt;
            if (!invert) {
                return failure("--invert-scrolling needs on or off.");
            }
            options.invertScrolling = *invert;
            takeVerb(Verb::invertScrolling, name);
        } else if (name == "--port") {
            const auto value = takeValue();
            // This port may be any from 0 to 65535 and counts as a start option. --set-port has
            // its own parser with a narrower range and its own field, so that the two values do
            // not mix.
            const auto port = value ? ListeningPortPreference::parsePort(*value) : std::nullopt;
            if (!port) {
                return failure("--port needs a port number from 0 to 65535.");
            }
            options.port = *port;
            // Kept apart from startOptionGiven because --set-pin refuses --port but accepts
            // --secret-store, and both set startOptionGiven.
            portGiven = true;
            startOptionGiven = true;
        } else if (name == "--set-port") {
            const auto value = takeValue();
            const auto port = value ? ListeningPortPreference::parseSavable(*value) : std::nullopt;
            if (!port) {
                return failure(
                    "--set-port needs a port number from 1024 to 65535, or 0 to let the system "
                    "choose.");
            }
            // The port has a field of its own, so the mode has to be chosen through setPort after
            // the loop, once the other options are known.
            options.portToSave = *port;
            setPort = true;
        } else if (name == "--secret-store") {
            const auto value = takeValue();
            const auto kind = value ? parseSecretStoreKind(*value) : std::nullopt;
            if (!kind) {
                return failure("--secret-store needs one of: auto, secret-service, file.");
            }
            options.secretStore = *kind;
            startOptionGiven = true;
        } else if (name == "--pointer") {
            const auto value = takeValue();
            const auto pointer = value ? parsePointer(*value) : std::nullopt;
            if (!pointer) {
                return failure("--pointer needs one of: auto, x11, portal, wlroots, none.");
            }
            options.pointer = *pointer;
            startOptionGiven = true;
        } else {
            // Quotes the argument as typed, with any "=value". No branch has called takeValue() on
            // this path, so i still points at it.
            return failure("Unknown option: " + std::string(arguments[i]));
        }
    }
    // Comes before the other checks, so any combination with --set-port gets this one message. The
    // condition lists every other flag the loop can set; an option added to the loop has to be
    // added here too unless it sets startOptionGiven or takes a verb.
    if (setPort) {
        if (headless || setPIN || options.openPairingOnStart || startOptionGiven ||
            !verbsGiven.empty() || options.assumeYes || options.verbose) {
            return failure("--set-port takes no other option.");
        }
        options.mode = Mode::setPort;
        return {options, {}};
    }
    // The --set-pin check below does not look at headless, so this pair has to be refused here.
    if (headless && setPIN) {
        return failure("--headless and --set-pin cannot be used together.");
    }
    // True when a particular store was named, which is what gives --yes something to confirm
    // outside --forget-all. "--secret-store auto --yes" names none and does not count.
    const bool storeSwitch = options.secretStore != SecretStoreKind::automatic;
    // Cannot simply test startOptionGiven, since --secret-store sets it and is allowed here; the
    // other start options are tested one by one. "--set-pin --secret-store file --yes" passes,
    // while "--set-pin --yes" is refused because no store is being switched.
    if (setPIN && (options.openPairingOnStart || portGiven ||
                   options.pointer != PointerBackendChoice::automatic || !options.statusIcon ||
                   !verbsGiven.empty() || (options.assumeYes && !storeSwitch) || options.verbose)) {
        return failure("--set-pin only takes --secret-store (and --yes with it).");
    }
    if (setPIN) {
        options.mode = Mode::setPIN;
        return {options, {}};
    }
    // Without --headless, --open-pairing asks the running receiver to open its window.
    if (!headless && options.openPairingOnStart) {
        // Has to come after the --set-port and --set-pin checks, which read openPairingOnStart,
        // and before the verbs are counted, so that it is held to the same rules as any verb. The
        // flag is then cleared, leaving the request in one place. The name is added last:
        // "--open-pairing --status" is reported as "--status and --open-pairing".
        takeVerb(Verb::openPairing, "--open-pairing");
        options.openPairingOnStart = false;
    }
    // Without a verb the program starts as the background receiver or as the window. Start options
    // are accepted for both, so only --yes and --verbose need checking.
    if (verbsGiven.empty()) {
        if (options.assumeYes && !storeSwitch) {
            return failure("--yes only goes with --forget-all or --secret-store.");
        }
        // The message mentions --watch too, but that is a verb and would not have come into this
        // branch.
        if (options.verbose && !headless) {
            return failure("--verbose only goes with --headless or --watch.");
        }
        options.mode = headless ? Mode::headless : Mode::window;
        return {options, {}};
    }
    // Names the first two verbs taken; a third is not mentioned.
    if (verbsGiven.size() > 1) {
        return failure(verbsGiven[0] + " and " + verbsGiven[1] + " cannot be used together.");
    }
    // Exactly one verb is left here. Start options configure a receiver that is being started,
    // while a verb addresses one that already runs, so "--status --port 4000" is refused.
    if (headless || startOptionGiven) {
        return failure(verbsGiven[0] +
                       " talks to the running receiver and takes no --headless, --port, "
                       "--secret-store, --pointer or --no-status-icon.");
    }
    // storeSwitch need not be asked here: a named store sets startOptionGiven, and the check above
    // has already refused that.
    if (options.assumeYes && options.verb != Verb::forgetAll) {
        return failure("--yes only goes with --forget-all or --secret-store.");
    }
    // --headless together with a verb was refused above, which leaves --watch as the one verb that
    // --verbose can go with.
    if (options.verbose && options.verb != Verb::watch) {
        return failure("--verbose only goes with --headless or --watch.");
    }
    // Control mode is reached with one verb in options.verb, along with deviceID or
    // invertScrolling when that verb reads a value.
    options.mode = Mode::control;
    return {options, {}};
}

const char* ReceiverOptions::usage() {
    // A raw string, printed as typed: indentation, line breaks and the backslash in the gdbus
    // example are all part of the output. The delimiter word is needed because the text itself
    // contains a parenthesis followed by a quote, which would end a plain raw string early. The
    // text is written by hand, so an option changed in parse() must be changed here too. The
    // literal lives as long as the program, and the caller must not free it.
    return R"usage(Usage:
  nimbletrace-receiver [--headless [--verbose]] [--open-pairing] [--port N]
                       [--secret-store auto|secret-service|file [--yes]]
                       [--pointer auto|x11|portal|wlroots|none] [--no-status-icon]
  nimbletrace-receiver --set-pin [--secret-store auto|secret-service|file [--yes]]
  nimbletrace-receiver --set-port N
  nimbletrace-receiver --status | --list-devices | --open-pairing | --close-pairing
                       | --forget ID | --forget-all [--yes] | --invert-scrolling on|off
                       | --watch [--verbose] | --request-pointer-permission | --quit
  nimbletrace-receiver --help | --version

Lets an iPhone or iPad act as a trackpad for this computer. One receiver runs per user, in
the background; the running one owns the name io.nimbletrace.Receiver on the D-Bus session
bus, and a second --headless start says so and exits 1. Without options the window opens:
it starts the background receiver when none runs, shows it, and leaves it running when it
closes, so trusted devices can reconnect. A second start raises the open window.

Starting the receiver:
  --headless        Run in the background, without a window, until --quit, SIGINT or
                    SIGTERM. Standard output gets one
                    line per event: "pointer <backend>" (or "pointer none <reason>") first,
                    then "pointer ready" or "pointer unavailable <reason>" (again whenever
                    that changes), "advertising <name>" (or "advertising unavailable
                    <reason>": phones cannot find it), "listening <port>", "status waiting",
                    "status connected <deviceID> <name>", "status failed <message>",
                    "pairing open", "pairing closed", and for a refused or closed
                    controller "pairing attempt refused (wrong PIN or window closed)",
                    "resume refused (unknown or revoked device)" or "session closed
                    <reason>" (handshake timeout, authentication timeout, watchdog, rate, bytes, malformed).
  --verbose         With --headless or --watch: also a line per connection, with the
                    peer's address and how long its handshake took.
  --open-pairing    With --headless: open the 120-second pairing window once the receiver
                    has started. Fails when no valid Connection PIN is stored.
  --port N          Listen on TCP port N for this run only (0: the system chooses). Without
                    it, the port saved with --set-port.
  --secret-store S  Where the PIN, devices and identity are kept: secret-service, file
                    ($XDG_DATA_HOME/io.nimbletrace.receiver/), or auto (the default).
                    The first run that stores a secret records its store in
                    $XDG_CONFIG_HOME/nimbletrace/receiver.ini; auto then keeps to that
                    store, and fails with a message when it cannot be reached rather than
                    start a second, empty one. Before anything is recorded, auto takes the
                    Secret Service when one answers on the session bus, else file. A store
                    given here wins and is recorded at once, except that a store holding
                    none of the secrets is refused while the recorded one holds them: add
                    --yes to switch all the same (nothing is deleted).
  --pointer P       How pointer events are posted: auto (on Wayland the desktop portal
                    when it offers remote desktop, else wlroots when the compositor offers
                    the virtual pointer; else X11 when DISPLAY is set and the server offers
                    XTEST), x11, portal (the desktop portal's remote desktop, which asks the
                    user first), wlroots (the virtual pointer of sway and other wlroots
                    compositors), or none (input is counted, not posted).
  --no-status-icon  With --headless: show no status icon. Otherwise, where the desktop has
                    a tray (a StatusNotifierWatcher on the session bus: KDE Plasma, GNOME
                    with the AppIndicator extension, Xfce), the receiver shows its status
                    there, with a menu to open the window, add a device or quit.
  --set-pin         Set the Connection PIN: 8-12 digits, not repeated or sequential. On a
                    terminal it asks twice and the PIN is never echoed; otherwise it reads
                    one line from standard input. It goes through the running receiver when
                    there is one (a pairing window open under the old PIN closes), else into
                    the secret store.
  --set-port N      Save the port the receiver listens on from its next start: 1024 to
                    65535, for a firewall rule to name, or 0 (the default) to let the system
                    choose a new one for every listener. Kept in
                    $XDG_CONFIG_HOME/nimbletrace/receiver.ini.

Controlling the running receiver (exit 0 on success, 1 on a refusal, when no receiver
runs: "Nimbletrace Receiver is not running.", or when no session bus can be reached):
  --status          Print its status, listening port, pairing window, advertising,
                    secret store ("secret-store file", "... locked") and pointer as
                    event lines.
  --list-devices    Print one line per trusted device: ID, name and when it was last
                    seen (ISO 8601 in UTC, or "never"), separated by tabs; the connected
                    device's line ends in a fourth field, "connected".
  --open-pairing    Open the pairing window for 120 seconds (without --headless).
  --close-pairing   Close the pairing window.
  --forget ID       Forget one trusted device: its connection closes and its token stops
                    working.
  --forget-all      Forget every trusted device. Asks first on a terminal; --yes skips
                    the question (and is needed when standard input is not a terminal).
  --invert-scrolling on|off
                    Invert the scrolling a controller sends, or not.
  --watch           Print the event lines of --headless for as long as the receiver runs.
  --quit            Quit the receiver: held buttons are released, the sessions and the
                    listener close, and trusted devices cannot reconnect until it starts
                    again.
  --request-pointer-permission
                    Ask for the permission to drive the pointer where the backend can ask
                    (the desktop portal's consent), then print the pointer line.

D-Bus: object /io/nimbletrace/Receiver, interface io.nimbletrace.Receiver1, for the same
user only. Properties (PropertiesChanged on every change): Status, StatusMessage,
ConnectedDeviceID, ConnectedDeviceName, ListeningPort, PairingWindowOpen,
PairingWindowEndsAt, HasValidConnectionPIN, InputCount, HasPointerPermission, PointerState,
AdvertisingState, SecretStore, SecretsReadable, InvertIncomingScrolling (writable),
KeepsSecretsInKeyring, TrustedDevices. Signals: ConnectionPINChanged, and
SessionAuthenticated and SessionEnded, which tell of each controller's session. Methods:
Start, OpenPairingWindow, ClosePairingWindow, SaveConnectionPIN, ForgetDevice,
ForgetAllDevices, RequestPointerPermission, RefreshPointerPermission, Activate, Quit. The
definition is /usr/share/dbus-1/interfaces/io.nimbletrace.Receiver1.xml. For example:
  gdbus call --session --dest io.nimbletrace.Receiver --object-path /io/nimbletrace/Receiver \
      --method io.nimbletrace.Receiver1.OpenPairingWindow

  --help            Show this text.
  --version         Print the program's name and version.

A mistake on the command line prints one line that says what is wrong, and exits 2.
)usage";
}

std::string ReceiverOptions::versionLine() {
    // Starts from a std::string because two string literals cannot be joined with +. The line has
    // no newline at its end; printing one is up to the caller.
    return std::string("nimbletrace-receiver ") + NIMBLETRACE_VERSION;
}

}  // namespace nimbletrace
