// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "ControllerOptions.hpp"

#include <limits>
#include <map>

#include "ArgumentReader.hpp"

namespace nimbletrace::controller {
namespace {

using Command = ControllerOptions::Command;

// Turns the program's arguments into a ParsedOptions holding options, an error, or a request for
// help or the version. Parsing has two stages: each argument first fills a field or records an
// error in the reader, then the combination is judged as a whole. Because of that split, options
// may follow the command in any order. Flags beside the options remember what was given
// explicitly, which default values alone could not show. The usage text and version line live here
// too.
constexpr int maximumMilliseconds = 3600 * 1000;

// Command::connect has no word of its own: it is the default that stays when the first argument is
// none of these.
const std::map<std::string_view, Command> commands{
    {"browse", Command::browse}, {"pair", Command::pair}, {"resume", Command::resume}};

/// Walks the arguments once; each option either sets a field or gives the error to report.
class Parser {
  public:
    // Keeps a reference to the arguments, so the vector must outlive the parser.
    explicit Parser(const std::vector<std::string_view>& arguments)
        : arguments_(arguments), reader_(arguments) {}

    ParsedOptions parse() {
        // A command counts only as the very first argument. It is consumed here so the loop below
        // does not take it for an option; in "--pair browse" the second word is reported as an
        // unknown option.
        if (!arguments_.empty()) {
            if (auto command = commands.find(arguments_[0]); command != commands.end()) {
                options_.command = command->second;
                reader_.next();
            }
        }
        // Stops at the first help or version request, so whatever follows it is not read, and
        // "--help --bogus" still gives the help.
        while (reader_.hasNext() && !help_ && !version_) {
            option(reader_.next());
        }
        if (help_) {
            return ParsedOptions{std::nullopt, {}, true};
        }
        if (version_) {
            return ParsedOptions{std::nullopt, {}, false, true};
        }
        // The combination is checked only when every argument was read without error; otherwise a
        // half-filled set of options could produce a second, misleading complaint.
        if (reader_.error().empty()) {
            check();
        }
        if (!reader_.error().empty()) {
            return ParsedOptions{std::nullopt, reader_.error(), false};
        }
        return ParsedOptions{options_, {}, false};
    }

  private:
    // Handles one argument, and takes the value that follows it from the reader when the option
    // has one. The order of the tests matters little, since each name matches one branch, but the
    // final branch must stay last to catch the rest.
    void option(std::string_view argument) {
        if (argument == "--help" || argument == "-h") {
            help_ = true;
        } else if (argument == "--version") {
            version_ = true;
        } else if (argument == "--pair" || argument == "--send-pair") {
            // The send form implies the plain one, so both set the same flag. Giving --send-pair
            // and --send-resume together leaves the later firstMessage in place, but check() then
            // refuses the pair of flags under every command.
            pairWanted_ = true;
            if (argument == "--send-pair") {
                options_.firstMessage = ControllerOptions::FirstMessage::pair;
            }
        } else if (argument == "--resume" || argument == "--send-resume") {
            resumeWanted_ = true;
            if (argument == "--send-resume") {
                options_.firstMessage = ControllerOptions::FirstMessage::resume;
            }
        } else if (argument == "--secret-from-stdin") {
            options_.secretFromStdin = true;
        } else if (auto text = textOption(argument)) {
            *text = reader_.value();
        } else if (argument == "--receiver") {
            options_.receiver = std::string(reader_.value());
        } else if (argument == "--token-file") {
            options_.tokenFile = std::string(reader_.value());
        } else if (argument == "--port") {
            port();
        } else if (auto* milliseconds = millisecondsOption(argument)) {
            *milliseconds = reader_.number(0, maximumMilliseconds, "milliseconds");
        } else {
            reader_.fail("unknown option " + std::string(argument));
        }
    }

    // Returns the field that the option's value belongs in, or nullptr when the argument is not
    // one of these options. It also notes that the host or device name was given, so it should be
    // called once for each argument.
    std::string* textOption(std::string_view argument) {
        if (argument == "--host") {
            hostGiven_ = true;
            return &options_.host;
        }
        if (argument == "--device-id") {
            return &options_.deviceID;
        }
        if (argument == "--device-name") {
            options_.deviceNameGiven = true;
            return &options_.deviceName;
        }
        return nullptr;
    }

    // Like textOption(), picks the field to fill, with nullptr for any other name. The caller
    // reads all three with the same limits, 0 to 3,600,000 milliseconds, which is one hour.
    int* millisecondsOption(std::string_view argument) {
        if (argument == "--linger-ms") {
            return &options_.lingerMilliseconds;
        }
        if (argument == "--timeout-ms") {
            return &options_.timeoutMilliseconds;
        }
        if (argument == "--heartbeat-ms") {
            return &options_.heartbeatMilliseconds;
        }
        return nullptr;
    }

    void port() {
        const auto text = reader_.value();
        // The lower limit of 1 leaves 0 free to mean that no port was set, as in the default
        // options.
        const auto parsed = ArgumentReader::numberFrom<std::uint16_t>(
            text, 1, std::numeric_limits<std::uint16_t>::max());
        if (!parsed) {
            reader_.fail("--port wants a number from 1 to 65535");
        }
        options_.port = parsed.value_or(0);
        // Set even after a bad number; the recorded error already keeps check() from running on
        // it.
        portGiven_ = true;
    }

    // Judges the options together, once all are known, and settles the credential. Each command
    // takes exactly one path, and problems are reported through the reader like any other error.
    void check() {
        // A host alone is not an address: "--pair --host box" leaves this false and is told to say
        // which receiver.
        const bool addressed = portGiven_ || options_.receiver;
        if (options_.command == Command::browse) {
            if (addressed || hostGiven_ || pairWanted_ || resumeWanted_) {
                reader_.fail("browse takes no receiver and no credential");
            }
            return;
        }
        if (portGiven_ && options_.receiver) {
            reader_.fail("give either --receiver or --host and --port, not both");
        } else if (!addressed) {
            reader_.fail("say which receiver: --receiver ID|NAME, or --port N (and --host HOST)");
        } else if (options_.command == Command::connect) {
            checkCredentialChoice();
        } else if (pairWanted_ || resumeWanted_) {
            reader_.fail("pair and resume choose the credential themselves");
        } else {
            chooseCommandCredential();
        }
    }

    void checkCredentialChoice() {
        // Equal flags mean that neither or both were given, so one comparison catches both
        // mistakes. Past this point exactly one is set, and testing pairWanted_ is enough.
        if (pairWanted_ == resumeWanted_) {
            reader_.fail("choose one of --pair/--send-pair or --resume/--send-resume");
            return;
        }
        options_.credential = pairWanted_ ? ControllerOptions::Credential::pairing
                                          : ControllerOptions::Credential::trust;
    }

    // The pair and resume commands fix both the credential and the first message, which is why
    // check() turns away the explicit credential options before calling this.
    void chooseCommandCredential() {
        const bool pairing = options_.command == Command::pair;
        options_.credential =
            pairing ? ControllerOptions::Credential::pairing : ControllerOptions::Credential::trust;
        options_.firstMessage = pairing ? ControllerOptions::FirstMessage::pair
                                        : ControllerOptions::FirstMessage::resume;
        // The token is kept under the receiver's ID, which only DNS-SD tells.
        if (pairing && !options_.receiver && !options_.tokenFile) {
            reader_.fail(
                "pair with --host/--port needs --token-file; with --receiver the token is kept "
                "for that receiver");
        }
    }

    const std::vector<std::string_view>& arguments_;
    ArgumentReader reader_;
    ControllerOptions options_;
    bool help_ = false;
    bool version_ = false;
    bool portGiven_ = false;
    bool hostGiven_ = false;
    bool pairWanted_ = false;
    bool resumeWanted_ = false;
};

}  // namespace

// The defaults quoted in this text are written by hand and must be kept in step with the initial
// values in ControllerOptions.
const char* const controllerUsage =
    R"(Usage: nimbletrace-controller browse
       nimbletrace-controller pair   RECEIVER [options]
       nimbletrace-controller resume RECEIVER [options]
       nimbletrace-controller --pair|--resume|--send-pair|--send-resume RECEIVER [options]

A controller for a Nimbletrace receiver: TLS 1.2 with a pre-shared key, then one message a
line from standard input, and each line the receiver answers printed.

Commands:
  browse    list the receivers DNS-SD finds, one a line: name, host, port, receiver ID
            (tab-separated)
  pair      pair with the PIN in $NIMBLETRACE_PIN (or the first line of standard input with
            --secret-from-stdin); the issued token is kept, 0600, in
            $XDG_STATE_HOME/nimbletrace-controller/ under the receiver's ID, with the
            device ID and name it paired as, which resume presents again
  resume    connect with the token kept for the receiver ($NIMBLETRACE_TOKEN or
            --token-file take precedence)
After pair and resume, standard input takes one command a line:
  move DX DY | scroll DX DY | click left|right | down left|right | up left|right |
  heartbeat | a JSON line, sent as it is
(move and scroll in display points; on X11 the receiver turns every 50 points of scroll into
one wheel step)
and a heartbeat goes out after every 3 s without a message, so the receiver's watchdog never
closes an idle session.

RECEIVER:
  --receiver ID|NAME  a receiver ID or instance name, as browse prints them
  --host HOST --port N  an address instead (--host defaults to 127.0.0.1)

Credentials of the last form (secrets are never taken from the command line):
  --pair              use the pairing identity and the key of the PIN in $NIMBLETRACE_PIN
  --resume            use the trust identity and key of the token in $NIMBLETRACE_TOKEN,
                      or, when that is unset, of the token saved in --token-file
  --send-pair         also send a pair message with the PIN first (implies --pair)
  --send-resume       also send a resume message with the token first (implies --resume)
  --secret-from-stdin read the PIN or token from the first line of standard input instead
Other options:
  --device-id ID      deviceID of pair and resume messages (default: for resume the one
                      kept from the pairing, else a random UUID)
  --device-name NAME  deviceName of those messages (default: for resume the one kept from
                      the pairing, else "Reference Controller")
  --token-file PATH   where a "paired:" reply's token is saved (mode 0600), and read by
                      --resume. A saved token is never printed: the reply shows as "paired:".
                      Without it (and without pair) the whole reply goes to standard output.
  --linger-ms N       after standard input ends (and a pair or resume was answered), wait
                      this long for replies (default 1000)
  --timeout-ms N      limit for finding the receiver, connecting and the handshake, and
                      for the answer to a pair or resume (default 10000)
  --heartbeat-ms N    idle time before a heartbeat, once authorised (default 3000; 0: never)
  --help, -h          show this text
  --version           print the program's name and version

Exit status: 0 when the receiver closed the connection or the linger time passed, 1 when
the receiver could not be found or reached or the TLS handshake failed, 2 on a usage error,
3 when the connection broke, 4 when the receiver refused the pairing or the token.

The manual page nimbletrace-controller(1) describes every command and option.
)";

std::string controllerVersionLine() {
    // The std::string on the left makes + join the texts; two string literals cannot be added.
    return std::string("nimbletrace-controller ") + NIMBLETRACE_VERSION;
}

ParsedOptions parseControllerOptions(const std::vector<std::string_view>& arguments) {
    // The temporary Parser lives until the end of this expression, within the lifetime of the
    // arguments it refers to. A parser is used for one run only, since its flags are never reset.
    return Parser(arguments).parse();
}

}  // namespace nimbletrace::controller
