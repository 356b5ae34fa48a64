// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/ReceiverCommandLine.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace nimbletrace {
namespace {

using Mode = ReceiverOptions::Mode;

// Pins down how ReceiverCommandLine::parse turns arguments, given without the program name, into
// options or into an error. Accepted rows compare the listed fields, refused rows need an error
// and no options, and message rows compare the whole text. Command words and the older dashed
// spellings run through the same tables, because both must lead to the same result. Row names
// become part of the test names, so GoogleTest needs them unique within a suite and made of
// letters, digits and underscores.
struct AcceptedCase {
    const char* name;
    // The views point at string literals, which live as long as the program. A row built from a
    // temporary string would dangle by the time its test runs.
    std::vector<std::string_view> arguments;
    Mode mode;
    bool openPairingOnStart;
    // Empty when no port was given, which differs from an explicit 0.
    std::optional<std::uint16_t> port;
    SecretStoreKind store;
    PointerBackendChoice pointer;
};

// Adds nothing to the base class but its own name, which ties the test body to its table through
// the row type.
class ReceiverOptionsAcceptedTest : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(ReceiverOptionsAcceptedTest, Parses) {
    const auto& c = GetParam();
    const auto parsed = ReceiverCommandLine::parse(c.arguments);
    // Has to be an ASSERT: the lines below read through options, which is empty after a refusal.
    // The parser's own message then explains the failure.
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->mode, c.mode);
    // True only when pairing is asked for together with serving. On its own, --open-pairing gives
    // a control verb instead, which the verb table covers.
    EXPECT_EQ(parsed.options->openPairingOnStart, c.openPairingOnStart);
    // Compares two optionals, so an empty port and 0 do not match: Headless must leave it empty,
    // while PortZero must hold 0.
    EXPECT_EQ(parsed.options->port, c.port);
    EXPECT_EQ(parsed.options->secretStore, c.store);
    EXPECT_EQ(parsed.options->pointer, c.pointer);
}

// What the options hold when --secret-store is not given. Rows that use this name therefore check
// the default, not a typed value.
constexpr auto automaticStore = SecretStoreKind::automatic;
constexpr auto automaticPointer = PointerBackendChoice::automatic;

// The rows cover the defaults, values given as a separate argument or after "=", and both
// spellings of the modes. 65535 is the highest port, so InlineValues also checks the upper bound.
// Order does not matter between a command and its options: "--open-pairing serve" gives serve with
// pairing on start. The Help row shows that --help wins over the rest of the line, since --bogus
// alone would be refused. --version has no such privilege, and the refused table holds a row for
// it with an extra argument.
INSTANTIATE_TEST_SUITE_P(
    Options, ReceiverOptionsAcceptedTest,
    ::testing::Values(
        AcceptedCase{
            "Nothing", {}, Mode::window, false, std::nullopt, automaticStore, automaticPointer},
        AcceptedCase{"Headless",
                     {"--headless"},
                     Mode::serve,
                     false,
                     std::nullopt,
                     automaticStore,
                     automaticPointer},
        // An explicit 0 overrides a saved port for this run.
        AcceptedCase{"PortZero",
                     {"--headless", "--port", "0"},
                     Mode::serve,
                     false,
                     0,
                     automaticStore,
                     automaticPointer},
        AcceptedCase{"Everything",
                     {"--headless", "--open-pairing", "--port", "4242", "--secret-store", "file",
                      "--pointer", "none"},
                     Mode::serve,
                     true,
                     4242,
                     SecretStoreKind::file,
                     PointerBackendChoice::none},
        AcceptedCase{
            "InlineValues",
            {"--headless", "--port=65535", "--secret-store=secret-service", "--pointer=x11"},
            Mode::serve,
            false,
            65535,
            SecretStoreKind::secretService,
            PointerBackendChoice::x11},
        AcceptedCase{"PortalPointer",
                     {"--headless", "--pointer", "portal"},
                     Mode::serve,
                     false,
                     std::nullopt,
                     automaticStore,
                     PointerBackendChoice::portal},
        AcceptedCase{"WlrootsPointer",
                     {"--headless", "--pointer=wlroots"},
                     Mode::serve,
                     false,
                     std::nullopt,
                     automaticStore,
                     PointerBackendChoice::wlroots},
        AcceptedCase{"SetPIN",
                     {"--set-pin", "--secret-store", "file"},
                     Mode::setPIN,
                     false,
                     std::nullopt,
                     SecretStoreKind::file,
                     automaticPointer},
        AcceptedCase{"Serve",
                     {"serve", "--open-pairing-on-start", "--port=4242"},
                     Mode::serve,
                     true,
                     4242,
                     automaticStore,
                     automaticPointer},
        // The old spelling keeps its meaning with serve: pairing opens once started.
        AcceptedCase{"ServeWithOpenPairingAlias",
                     {"--open-pairing", "serve"},
                     Mode::serve,
                     true,
                     std::nullopt,
                     automaticStore,
                     automaticPointer},
        AcceptedCase{"SetPINCommand",
                     {"set-pin", "--secret-store=file"},
                     Mode::setPIN,
                     false,
                     std::nullopt,
                     SecretStoreKind::file,
                     automaticPointer},
        AcceptedCase{"HelpCommand",
                     {"help"},
                     Mode::help,
                     false,
                     std::nullopt,
                     automaticStore,
                     automaticPointer},
        AcceptedCase{"Version",
                     {"--version"},
                     Mode::version,
                     false,
                     std::nullopt,
                     automaticStore,
                     automaticPointer},
        AcceptedCase{"Help",
                     {"--headless", "--help", "--bogus"},
                     Mode::help,
                     false,
                     std::nullopt,
                     automaticStore,
                     automaticPointer}),
    [](const auto& row) { return row.param.name; });

// Only the arguments, with no expected text: these rows need some refusal, and the message table
// compares wording where it matters.
struct RefusedCase {
    const char* name;
    std::vector<std::string_view> arguments;
};

class ReceiverOptionsRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

// Every message speaks the command spellings, also when the old option spelling was typed:
// the old spellings are accepted, and listed once in --help, but never taught.
TEST_P(ReceiverOptionsRefusedTest, SaysWhatIsWrongInTheCommandSpellings) {
    // Built once and shared by the rows, as compiling a regex is slow. The lookahead rejects a
    // match that goes on with a letter or a hyphen, so --open-pairing-on-start, which is a current
    // spelling, is not mistaken for --open-pairing. For --forget-all the shorter forget fails at
    // the hyphen and the longer alternative matches instead. An old spelling added to the parser
    // has to be added here as well to be caught.
    static const std::regex oldSpelling(
        "--(headless|status|list-devices|open-pairing|close-pairing|forget|forget-all|"
        "invert-scrolling|watch|request-pointer-permission|quit|set-pin|set-port)(?![a-z-])");
    const auto parsed = ReceiverCommandLine::parse(GetParam().arguments);
    // A refusal must be complete: no options that a caller could go on with, and a text to show.
    EXPECT_FALSE(parsed.options);
    EXPECT_FALSE(parsed.error.empty());
    // A copy, so that a failure below can still print the message as the user would see it.
    auto ownWords = parsed.error;  // what was typed may be quoted back as it was
    for (const auto argument : GetParam().arguments) {
        // Takes out one occurrence of each argument. For --stauts, "Unknown option: --stauts (did
        // you mean status?)" loses the quoted word and the suggestion is still searched. An old
        // spelling that the message adds by itself remains and fails the test.
        if (const auto at = ownWords.find(argument); at != std::string::npos) {
            ownWords.erase(at, argument.size());
        }
    }
    EXPECT_FALSE(std::regex_search(ownWords, oldSpelling)) << parsed.error;
}

// Besides unknown words and missing or malformed values, the rows cover combinations that are
// valid one by one. A command together with its own alias is refused too, as in "status --status",
// although both ask for the same thing. The set-port rows 1, 1023 and 65536 lie just outside what
// may be saved, and their accepted neighbours 0, 1024 and 65535 are in the set-port table. Add a
// row here for each new option that must not go with a verb or with set-pin.
INSTANTIATE_TEST_SUITE_P(
    Options, ReceiverOptionsRefusedTest,
    ::testing::Values(RefusedCase{"UnknownOption", {"--verbose"}},
                      RefusedCase{"PortMissing", {"--headless", "--port"}},
                      RefusedCase{"PortTooLarge", {"--port", "65536"}},
                      RefusedCase{"PortNegative", {"--port", "-1"}},
                      RefusedCase{"PortNotANumber", {"--port", "80a"}},
                      RefusedCase{"UnknownStore", {"--secret-store", "cloud"}},
                      RefusedCase{"UnknownPointer", {"--pointer", "wayland"}},
                      RefusedCase{"HeadlessAndSetPIN", {"--headless", "--set-pin"}},
                      RefusedCase{"SetPINWithPort", {"--set-pin", "--port", "1"}},
                      RefusedCase{"FlagWithValue", {"--headless=yes"}},
                      RefusedCase{"TwoVerbs", {"--status", "--watch"}},
                      RefusedCase{"VerbWithHeadless", {"--headless", "--close-pairing"}},
                      RefusedCase{"VerbWithStartOption", {"--status", "--port", "4000"}},
                      RefusedCase{"SetPINWithVerb", {"--set-pin", "--status"}},
                      RefusedCase{"ForgetWithoutID", {"--forget"}},
                      RefusedCase{"InvertWithoutValue", {"--invert-scrolling"}},
                      RefusedCase{"InvertNeitherOnNorOff", {"--invert-scrolling", "yes"}},
                      RefusedCase{"YesAlone", {"--yes"}},
                      RefusedCase{"YesWithAnotherVerb", {"--forget", "x", "--yes"}},
                      RefusedCase{"SetPortMissing", {"--set-port"}},
                      RefusedCase{"SetPortNotANumber", {"--set-port", "http"}},
                      RefusedCase{"SetPortTrailingText", {"--set-port", "47000x"}},
                      RefusedCase{"SetPortNegative", {"--set-port", "-47000"}},
                      RefusedCase{"SetPortTooLarge", {"--set-port", "65536"}},
                      RefusedCase{"SetPortPrivileged", {"--set-port", "1023"}},
                      RefusedCase{"SetPortOne", {"--set-port=1"}},
                      RefusedCase{"SetPortWithHeadless", {"--headless", "--set-port", "47000"}},
                      RefusedCase{"SetPortWithPort", {"--set-port", "47000", "--port", "1"}},
                      RefusedCase{"SetPortWithVerb", {"--set-port", "47000", "--status"}},
                      RefusedCase{"SetPortWithSetPIN", {"--set-pin", "--set-port", "47000"}},
                      RefusedCase{"NoStatusIconWithValue", {"--headless", "--no-status-icon=yes"}},
                      RefusedCase{"NoStatusIconWithSetPIN", {"--set-pin", "--no-status-icon"}},
                      RefusedCase{"NoStatusIconWithVerb", {"--status", "--no-status-icon"}},
                      RefusedCase{"NoNotificationsWithVerb", {"--status", "--no-notifications"}},
                      RefusedCase{"NoNotificationsWithSetPIN", {"--set-pin", "--no-notifications"}},
                      RefusedCase{"UnknownCommand", {"pairing"}},
                      RefusedCase{"PairWithoutAction", {"pair"}},
                      RefusedCase{"PairUnknownAction", {"pair", "start"}},
                      RefusedCase{"ArgumentAfterCommand", {"status", "now"}},
                      RefusedCase{"CommandAndItsAlias", {"status", "--status"}},
                      RefusedCase{"ServeAndCommand", {"serve", "quit"}},
                      RefusedCase{"ForgetNoID", {"forget"}},
                      RefusedCase{"ScrollingNeitherOnNorOff", {"scrolling", "up"}},
                      RefusedCase{"SetPortCommandPrivileged", {"set-port", "80"}},
                      RefusedCase{"PairingOnStartWithoutServe", {"--open-pairing-on-start"}},
                      RefusedCase{"PairingOnStartWithVerb", {"watch", "--open-pairing-on-start"}},
                      RefusedCase{"OpenPairingAliasWithVerb", {"--status", "--open-pairing"}},
                      RefusedCase{"VerboseWithServeCommandValue", {"serve", "--verbose=yes"}},
                      RefusedCase{"VersionWithMore", {"--version", "extra"}},
                      RefusedCase{"HelpCommandWithOption", {"help", "--port", "1"}},
                      RefusedCase{"OldSpellingTypo", {"--stauts"}}),
    [](const auto& row) { return row.param.name; });

// Like a refused row, but with the exact message, so a change of wording in the parser has to be
// made here too.
struct MessageCase {
    const char* name;
    std::vector<std::string_view> arguments;
    std::string message;
};

class ReceiverCommandLineMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ReceiverCommandLineMessageTest, NamesTheCommand) {
    const auto parsed = ReceiverCommandLine::parse(GetParam().arguments);
    // Checked apart from the text, because a message together with usable options would not be a
    // refusal.
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.error, GetParam().message);
}

// Old spellings come back as commands: --list-devices is reported as devices and --headless as
// serve. The suggestions depend on closeness. set-pon is one changed letter from set-pin but two
// edits from set-port, so set-pin is named; stauts is a single swap away from status. pairing is
// three letters longer than pair and is matched because it begins with it. frobnicate is near
// nothing, so its message ends without a suggestion. A slip in an old spelling is answered with
// the command, as --stauts is with status.
INSTANTIATE_TEST_SUITE_P(
    Messages, ReceiverCommandLineMessageTest,
    ::testing::Values(
        MessageCase{"OldSpellingsNamedAsCommands",
                    {"--status", "--list-devices"},
                    "status and devices cannot be used together."},
        MessageCase{"VerbWithServe",
                    {"--status", "--headless"},
                    "status talks to the running receiver, so serve does not go with it."},
        MessageCase{"VerbWithStartOption",
                    {"pair", "close", "--pointer", "x11"},
                    "pair close talks to the running receiver, so --pointer does not go with it."},
        MessageCase{"ServeOptionWithoutServe",
                    {"--open-pairing-on-start"},
                    "--open-pairing-on-start only goes with serve."},
        MessageCase{"VerboseAlone", {"--verbose"}, "--verbose only goes with serve or watch."},
        MessageCase{"YesAlone", {"--yes"}, "--yes only goes with forget-all or --secret-store."},
        MessageCase{"ForgetOldSpellingWithoutID",
                    {"--forget"},
                    "forget needs the ID of a trusted device (see devices)."},
        MessageCase{
            "ScrollingOldSpelling", {"--invert-scrolling", "maybe"}, "scrolling needs on or off."},
        MessageCase{"SetPortOldSpelling",
                    {"--set-port", "80"},
                    "set-port needs a port number from 1024 to 65535, or 0 to let the system "
                    "choose."},
        MessageCase{"SetPINWithOption",
                    {"--set-pin", "--open-pairing"},
                    "set-pin only takes --secret-store (and --yes with it)."},
        MessageCase{
            "ArgumentAfterCommand", {"status", "now"}, "Unexpected argument after status: now"},
        MessageCase{
            "VersionWithMore", {"--version", "extra"}, "--version takes no other argument."},
        MessageCase{
            "VersionAfterCommand", {"status", "--version"}, "--version takes no other argument."},
        // Slips of a command: a swap, a letter missing or added, a word that begins it.
        MessageCase{"SwappedLetters", {"stauts"}, "Unknown command: stauts (did you mean status?)"},
        MessageCase{"MissingLetter", {"devics"}, "Unknown command: devics (did you mean devices?)"},
        MessageCase{"LongerWord", {"pairing"}, "Unknown command: pairing (did you mean pair?)"},
        MessageCase{"NearerOfTwo", {"set-pon"}, "Unknown command: set-pon (did you mean set-pin?)"},
        MessageCase{"Help", {"hlep"}, "Unknown command: hlep (did you mean help?)"},
        MessageCase{"NothingNear", {"frobnicate"}, "Unknown command: frobnicate"},
        MessageCase{
            "OptionSlip", {"--verbos"}, "Unknown option: --verbos (did you mean --verbose?)"},
        MessageCase{"OldSpellingSlipPointsToTheCommand",
                    {"--stauts"},
                    "Unknown option: --stauts (did you mean status?)"},
        MessageCase{"OptionNothingNear", {"--bogus"}, "Unknown option: --bogus"}),
    [](const auto& row) { return row.param.name; });

// The icon and the notifications have separate switches, so each one is turned off in turn while
// the other must stay on.
TEST(ReceiverOptionsStatusIconTest, IsOnUnlessTurnedOff) {
    const auto on = ReceiverCommandLine::parse({"--headless"});
    // Stops the test here if parsing failed, since options is read right after.
    ASSERT_TRUE(on.options) << on.error;
    EXPECT_TRUE(on.options->statusIcon);
    EXPECT_TRUE(on.options->notifications);
    // Uses the old spelling, and the last parse below uses serve, so the switches are checked with
    // both ways to start the receiver.
    const auto off = ReceiverCommandLine::parse({"--headless", "--no-status-icon"});
    ASSERT_TRUE(off.options) << off.error;
    EXPECT_FALSE(off.options->statusIcon);
    EXPECT_TRUE(off.options->notifications) << "each turns off its own";
    // Turning the icon off must not change what the run does: it still serves.
    EXPECT_EQ(off.options->mode, Mode::serve);
    const auto silent = ReceiverCommandLine::parse({"serve", "--no-notifications"});
    ASSERT_TRUE(silent.options) << silent.error;
    EXPECT_FALSE(silent.options->notifications);
    EXPECT_TRUE(silent.options->statusIcon);
}

// A row for saving a port. Here 0 is a value to save, meaning that the system chooses, and not a
// sign that nothing was given.
struct SetPortCase {
    const char* name;
    std::vector<std::string_view> arguments;
    std::uint16_t port;
};

class ReceiverOptionsSetPortTest : public ::testing::TestWithParam<SetPortCase> {};

TEST_P(ReceiverOptionsSetPortTest, SavesThePort) {
    const auto parsed = ReceiverCommandLine::parse(GetParam().arguments);
    ASSERT_TRUE(parsed.options) << parsed.error;
    // Saving is a mode of its own: neither serving nor a request to a running receiver.
    EXPECT_EQ(parsed.options->mode, Mode::setPort);
    // The number goes to portToSave and not to port, which holds the port for the current run from
    // --port.
    EXPECT_EQ(parsed.options->portToSave, GetParam().port);
}

// Accepted are 0 and 1024 to 65535, and the rows take both ends of the range. The last row checks
// that the command word takes its number as the next argument, just as the option does.
INSTANTIATE_TEST_SUITE_P(
    SetPort, ReceiverOptionsSetPortTest,
    ::testing::Values(SetPortCase{"Fixed", {"--set-port", "47000"}, 47000},
                      SetPortCase{"Inline", {"--set-port=47001"}, 47001},
                      SetPortCase{"LowestUnprivileged", {"--set-port", "1024"}, 1024},
                      SetPortCase{"Highest", {"--set-port", "65535"}, 65535},
                      SetPortCase{"BackToSystemChosen", {"--set-port", "0"}, 0},
                      SetPortCase{"Command", {"set-port", "47002"}, 47002}),
    [](const auto& row) { return row.param.name; });

using Verb = ReceiverOptions::Verb;

// One request to a running receiver, with the values that may go with it. Fields that a verb does
// not use must keep their defaults, so the rows spell those out as well.
struct VerbCase {
    const char* name;
    std::vector<std::string_view> arguments;
    Verb verb;
    // Filled only by forget; for the other verbs it has to stay empty.
    std::string deviceID;
    // True only for "on". False stands for "off" and also for verbs that have nothing to do with
    // scrolling, so it means something only together with the verb.
    bool invertScrolling;
    // Set only where --yes was typed. The plain forget-all rows expect false, so the answer is
    // never assumed by default.
    bool assumeYes;
};

class ReceiverOptionsVerbTest : public ::testing::TestWithParam<VerbCase> {};

// Checks that a verb selects control mode and brings its values along, whichever spelling was
// typed.
TEST_P(ReceiverOptionsVerbTest, AsksTheRunningReceiver) {
    const auto& c = GetParam();
    const auto parsed = ReceiverCommandLine::parse(c.arguments);
    // The checks below read through options, so a refusal has to end the test here.
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->mode, Mode::control);
    // Compared for every row because the mode is the same for all verbs and cannot tell them
    // apart.
    EXPECT_EQ(parsed.options->verb, c.verb);
    EXPECT_EQ(parsed.options->deviceID, c.deviceID);
    EXPECT_EQ(parsed.options->invertScrolling, c.invertScrolling);
    EXPECT_EQ(parsed.options->assumeYes, c.assumeYes);
}

// Most verbs appear in both spellings with the same expected result, for example --list-devices
// and devices. pair is the command that needs a second word, and open or close then selects one of
// two verbs. The ID reaches deviceID unchanged, whether it follows as its own argument or after
// "=". ForgetAllYes and WatchCommand put the option before the verb, so the parser may judge
// whether an option fits only after it has seen the whole line. A new verb needs a row here, and
// one for each of its spellings.
INSTANTIATE_TEST_SUITE_P(
    Verbs, ReceiverOptionsVerbTest,
    ::testing::Values(
        VerbCase{"Status", {"--status"}, Verb::status, "", false, false},
        VerbCase{"ListDevices", {"--list-devices"}, Verb::listDevices, "", false, false},
        // Without --headless, --open-pairing is a request to the running receiver.
        VerbCase{"OpenPairing", {"--open-pairing"}, Verb::openPairing, "", false, false},
        VerbCase{"ClosePairing", {"--close-pairing"}, Verb::closePairing, "", false, false},
        VerbCase{"Forget", {"--forget", "ab-12"}, Verb::forget, "ab-12", false, false},
        VerbCase{"ForgetInline", {"--forget=ab-12"}, Verb::forget, "ab-12", false, false},
        VerbCase{"ForgetAll", {"--forget-all"}, Verb::forgetAll, "", false, false},
        VerbCase{"ForgetAllYes", {"--yes", "--forget-all"}, Verb::forgetAll, "", false, true},
        VerbCase{"InvertOn", {"--invert-scrolling", "on"}, Verb::invertScrolling, "", true, false},
        VerbCase{"InvertOff", {"--invert-scrolling=off"}, Verb::invertScrolling, "", false, false},
        VerbCase{"Watch", {"--watch"}, Verb::watch, "", false, false},
        VerbCase{"StatusCommand", {"status"}, Verb::status, "", false, false},
        VerbCase{"DevicesCommand", {"devices"}, Verb::listDevices, "", false, false},
        VerbCase{"PairOpen", {"pair", "open"}, Verb::openPairing, "", false, false},
        VerbCase{"PairClose", {"pair", "close"}, Verb::closePairing, "", false, false},
        VerbCase{"ForgetCommand", {"forget", "ab-12"}, Verb::forget, "ab-12", false, false},
        VerbCase{"ForgetAllCommandYes", {"forget-all", "--yes"}, Verb::forgetAll, "", false, true},
        VerbCase{"ScrollingOn", {"scrolling", "on"}, Verb::invertScrolling, "", true, false},
        VerbCase{"ScrollingOff", {"scrolling", "off"}, Verb::invertScrolling, "", false, false},
        VerbCase{"WatchCommand", {"--verbose", "watch"}, Verb::watch, "", false, false},
        VerbCase{"QuitCommand", {"quit"}, Verb::quit, "", false, false},
        VerbCase{"RequestPointerPermission",
                 {"request-pointer-permission"},
                 Verb::requestPointerPermission,
                 "",
                 false,
                 false}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace nimbletrace
