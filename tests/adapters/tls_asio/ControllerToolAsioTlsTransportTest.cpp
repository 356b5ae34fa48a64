// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TransportFixture.hpp"

namespace nimbletrace::testing {
namespace {

using State = TransportConnection::State;

// Starts the command line controller as a child process and judges it from outside, by the lines
// it sends, its output, its error text and its exit status. In most tests the real transport
// listens and the test plays the receiver, reading requests from a connection log and answering
// through that connection. One group puts a bare TCP server in its place to end the handshake
// early, and the usage rows run with no server at all. The exit statuses keep the outcomes apart:
// 0 after an accepted session, 1 when no session came about, 2 for wrong usage and 4 when the
// receiver turned the credential down.
const std::string issuedTokenText = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

/// The reference controller against the real transport: what it sends, what it prints, and
/// where the token goes.
class ControllerToolAsioTlsTransportTest : public TransportFixture {
  public:
    // Only the pairing test creates the folder. For the others remove_all finds nothing, which is
    // not an error.
    ~ControllerToolAsioTlsTransportTest() override { std::filesystem::remove_all(folder); }

    // Puts the program in front of the arguments and the port behind them, so a test lists only
    // what matters to it. A listener has to be set up before this call for its port to be used.
    std::unique_ptr<ChildProcess> controller(std::vector<std::string> args,
                                             std::vector<std::string> environment = {}) {
        args.insert(args.begin(), NIMBLETRACE_CONTROLLER);
        // Port 1 stands in when nothing listens. The usage rows rely on a port being added in each
        // run: "resume --receiver desk" thereby names a receiver and a port at once, and "browse"
        // gets an address it must refuse.
        args.insert(args.end(), {"--port", std::to_string(listener ? listener->port() : 1)});
        auto child = ChildProcess::start(args, environment);
        // ASSERT_TRUE cannot be used in a function that returns a value, so callers have to check
        // the pointer themselves before using it.
        EXPECT_TRUE(child);
        return child;
    }

    // Keeps the scheduler running while it waits, because the child may need the transport's side
    // of the connection to act before it can exit.
    bool exits(ChildProcess& child) {
        return runUntil([&] { return child.hasExited(); });
    }

    // Call it only once a line feed has arrived. Without one the whole text so far is parsed, and
    // a half-received message makes parse throw.
    nlohmann::json firstLineAsJson(const ConnectionLog& log) {
        return nlohmann::json::parse(log.received.substr(0, log.received.find('\n')));
    }

    // The process id keeps test programs that run at the same time apart. Tests within one process
    // share the name, which is why the destructor clears the folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("nimbletrace-controller-" + std::to_string(getpid()));
    // Built from folder, so it has to stay declared after it.
    std::filesystem::path tokenFile = folder / "token";
};

TEST_F(ControllerToolAsioTlsTransportTest, PairsSavesTheTokenPrivatelyAndResumesWithIt) {
    std::filesystem::create_directories(folder);
    listen({pairing, issuedToken});
    // The PIN is passed in the environment, as the controller has no option for it. The long
    // linger keeps the controller waiting for the reply, and the cancel below ends the run well
    // before it is over.
    auto pairingRun =
        controller({"--send-pair", "--device-id", "device-1", "--device-name", "Anna’s iPhone",
                    "--token-file", tokenFile.string(), "--linger-ms", "10000"},
                   {"NIMBLETRACE_PIN=12345678"});
    ASSERT_TRUE(pairingRun);
    ASSERT_TRUE(waitForConnection(1));
    auto& pairingLog = *logs[0];
    ASSERT_TRUE(runUntil([&] { return pairingLog.received.find('\n') != std::string::npos; }))
        << pairingRun->errors();
    const auto pair = firstLineAsJson(pairingLog);
    EXPECT_EQ(pair["kind"], "pair");
    EXPECT_EQ(pair["code"], "12345678");
    EXPECT_EQ(pair["deviceID"], "device-1");
    // The curly apostrophe is not ASCII, so this also checks that the name passes through the
    // argument and the JSON unharmed.
    EXPECT_EQ(pair["deviceName"], "Anna’s iPhone");
    EXPECT_EQ(pair["button"], 0);

    const std::string reply = "paired:" + issuedTokenText + "\n";
    pairingLog.connection->send(Bytes(reply.begin(), reply.end()), nullptr);
    // The controller prints the reply with the token cut out: "paired:" and the token come in,
    // "paired:" alone goes out. Waiting for it before the cancel makes sure the reply has been
    // handled.
    ASSERT_TRUE(waitForOutput(*pairingRun, "paired:\n"));
    pairingLog.connection->cancel();
    ASSERT_TRUE(exits(*pairingRun));
    EXPECT_EQ(pairingRun->exitCode(), 0) << pairingRun->errors();
    EXPECT_EQ(pairingRun->output().find(issuedTokenText), std::string::npos);
    std::string saved;
    std::getline(std::ifstream(tokenFile), saved);
    EXPECT_EQ(saved, issuedTokenText);
    struct stat status {};
    ASSERT_EQ(stat(tokenFile.c_str(), &status), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for group and others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // No token is given in the environment, so the one in the request below can only have come
    // from the file.
    auto resumeRun = controller({"--send-resume", "--token-file", tokenFile.string()});
    ASSERT_TRUE(resumeRun);
    ASSERT_TRUE(waitForConnection(2));
    auto& resumeLog = *logs[1];
    ASSERT_TRUE(runUntil([&] { return resumeLog.received.find('\n') != std::string::npos; }))
        << resumeRun->errors();
    const auto resume = firstLineAsJson(resumeLog);
    EXPECT_EQ(resume["kind"], "resume");
    EXPECT_EQ(resume["token"], issuedTokenText);
}

TEST_F(ControllerToolAsioTlsTransportTest, TurnsCommandsIntoMessagesAndPrintsReplies) {
    listen({pairing});
    auto run = controller({"--pair", "--linger-ms", "10000"}, {"NIMBLETRACE_PIN=12345678"});
    ASSERT_TRUE(run);
    ASSERT_TRUE(waitForConnection(1));
    auto& log = *logs[0];
    // Five lines, three messages: a command, JSON that is passed on as it stands, a click, an
    // unknown command that is reported with its line number, and an empty line that sends nothing.
    run->write("move 3 -1.5\n{\"raw\":true}\nclick right\nfly away\n\n");
    // Compared as text, so the order of the keys and the form of the numbers count: 3 goes out as
    // 3.0. Values a command does not give are sent as zero, and "right" becomes button 1.
    const std::string expected = R"({"kind":"move","dx":3.0,"dy":-1.5,"button":0})"
                                 "\n"
                                 R"({"raw":true})"
                                 "\n"
                                 R"({"kind":"click","dx":0.0,"dy":0.0,"button":1})"
                                 "\n";
    EXPECT_TRUE(runUntil([&] { return log.received == expected; })) << log.received;
    EXPECT_TRUE(runUntil([&] {
        return run->errors().find("line 4: unknown command") != std::string::npos;
    })) << run->errors();
    log.connection->send(Bytes{'o', 'k', '\n'}, nullptr);
    EXPECT_TRUE(waitForOutput(*run, "ok\n"));
    run->write("scroll 0 2");  // an unfinished last line still goes out when input ends
    run->closeInput();
    EXPECT_TRUE(runUntil([&] {
        return log.received == expected + R"({"kind":"scroll","dx":0.0,"dy":2.0,"button":0})"
                                          "\n";
    })) << log.received;
    log.connection->cancel();
    ASSERT_TRUE(exits(*run));
    // A receiver that closes after it has said ok is a normal end, unlike the closings in the
    // refusal cases.
    EXPECT_EQ(run->exitCode(), 0);
}

TEST_F(ControllerToolAsioTlsTransportTest, SendsHeartbeatsOnlyOnceAcceptedAndWhileIdle) {
    listen({issuedToken});
    auto run = controller({"--send-resume", "--heartbeat-ms", "150", "--linger-ms", "10000"},
                          {"NIMBLETRACE_TOKEN=" + issuedTokenText});
    ASSERT_TRUE(run);
    ASSERT_TRUE(waitForConnection(1));
    auto& log = *logs[0];
    ASSERT_TRUE(runUntil([&] { return log.received.find('\n') != std::string::npos; }));
    const auto lines = [&] { return std::count(log.received.begin(), log.received.end(), '\n'); };
    // Longer than two heartbeat intervals of 150 ms, so a controller that did not wait for the ok
    // would have had time to send two.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(runUntil([&] { return lines() == 1; })) << "a heartbeat before the receiver's ok";

    log.connection->send(Bytes{'o', 'k', '\n'}, nullptr);
    const std::string heartbeat = R"({"kind":"heartbeat","dx":0.0,"dy":0.0,"button":0})"
                                  "\n";
    // Three lines are the resume request and two heartbeats.
    ASSERT_TRUE(runUntil([&] { return lines() >= 3; })) << log.received;
    // Skips the request by starting after the first line feed, then compares just two heartbeats'
    // length, so a third that has already arrived does no harm.
    EXPECT_EQ(log.received.substr(log.received.find('\n') + 1, 2 * heartbeat.size()),
              heartbeat + heartbeat);
    log.connection->cancel();
    ASSERT_TRUE(exits(*run));
}

// Runs in which the TLS handshake succeeds and the receiver then turns the controller down, either
// with a reply or by closing without one.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    std::string environment;
    std::string reply;  // sent before the receiver closes
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class ControllerToolRefusalTest : public ControllerToolAsioTlsTransportTest,
                                  public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ControllerToolRefusalTest, PrintsWhyAndExitsWithStatusFour) {
    const auto& c = GetParam();
    listen({pairing, issuedToken});
    auto run = controller(c.args, {c.environment});
    ASSERT_TRUE(run);
    ASSERT_TRUE(waitForConnection(1));
    auto& log = *logs[0];
    // The request has to be in before the connection is closed. A close during the handshake is a
    // different outcome, with status 1 and another message.
    ASSERT_TRUE(runUntil([&] { return log.received.find('\n') != std::string::npos; }));
    if (!c.reply.empty()) {
        log.connection->send(Bytes(c.reply.begin(), c.reply.end()), nullptr);
        // Waits until the controller has printed the reply, so that the cancel cannot overtake it
        // and turn the case into a close without an answer.
        ASSERT_TRUE(waitForOutput(*run, c.reply));
    }
    log.connection->cancel();
    ASSERT_TRUE(exits(*run));
    EXPECT_EQ(run->exitCode(), 4);
    EXPECT_NE(run->errors().find(c.message), std::string::npos) << run->errors();
}

// A "pair" reply to a resume means that the token was refused. A close without a reply is worded
// by what was asked: the token was not accepted, or the pairing was refused.
INSTANTIATE_TEST_SUITE_P(Replies, ControllerToolRefusalTest,
                         ::testing::Values(RefusalCase{"resumeAnsweredPair",
                                                       {"--send-resume", "--linger-ms", "10000"},
                                                       "NIMBLETRACE_TOKEN=" + issuedTokenText,
                                                       "pair\n",
                                                       "refused the token"},
                                           RefusalCase{"resumeClosedUnanswered",
                                                       {"resume", "--linger-ms", "10000"},
                                                       "NIMBLETRACE_TOKEN=" + issuedTokenText,
                                                       "",
                                                       "without accepting the token"},
                                           RefusalCase{"pairClosedUnanswered",
                                                       {"--send-pair", "--linger-ms", "10000"},
                                                       "NIMBLETRACE_PIN=12345678",
                                                       "",
                                                       "refused the pairing"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ControllerToolAsioTlsTransportTest, WrongPinFailsTheHandshakeWithoutShowingIt) {
    listen({pairing});
    auto run = controller({"--send-pair"}, {"NIMBLETRACE_PIN=87654321"});
    ASSERT_TRUE(run);
    ASSERT_TRUE(exits(*run));
    // The key comes from the PIN, so a wrong one already fails in TLS. No request was sent that
    // the receiver could refuse, hence 1 and not 4.
    EXPECT_EQ(run->exitCode(), 1);
    EXPECT_NE(run->errors().find("handshake failed"), std::string::npos) << run->errors();
    // Both streams are searched, so the PIN cannot end up on a terminal or in a log through either
    // of them.
    EXPECT_EQ(run->errors().find("87654321"), std::string::npos);
    EXPECT_EQ(run->output().find("87654321"), std::string::npos);
}

/// A TCP server on loopback that takes one connection and ends it during the TLS handshake:
/// after reading the client's first bytes (an orderly close), or with them unread (a reset).
class HandshakeEndingServer {
  public:
    // The checks are EXPECT because the ASSERT macros cannot be used in a constructor. The thread
    // is started last, when the socket listens and the port is known.
    explicit HandshakeEndingServer(bool readsFirst) : listener_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        EXPECT_EQ(bind(listener_, raw, sizeof address), 0);
        EXPECT_EQ(listen(listener_, 1), 0);
        // The address was bound with port 0, which lets the system choose. This call writes the
        // chosen port back into the same structure.
        EXPECT_EQ(getsockname(listener_, raw, &length), 0);
        port_ = ntohs(address.sin_port);
        server_ = std::thread([this, readsFirst] {
            const int connection = accept(listener_, nullptr, nullptr);
            pollfd readable{connection, POLLIN, 0};
            // Waits for the client's first bytes in both modes. With readsFirst false they must
            // have arrived before the close, because it is closing with unread data that makes TCP
            // send a reset instead of an orderly end.
            poll(&readable, 1, 10000);
            if (readsFirst) {
                char hello[4096];
                (void)!recv(connection, hello, sizeof hello, 0);
            }
            close(connection);
        });
    }
    ~HandshakeEndingServer() {
        shutdown(listener_, SHUT_RDWR);  // frees an accept that never got its connection
        // The join comes before the close, so the thread never works on a closed descriptor.
        // Destroying a thread that was not joined would end the whole test program.
        server_.join();
        close(listener_);
    }

    std::uint16_t port() const { return port_; }

  private:
    int listener_;
    std::uint16_t port_ = 0;
    std::thread server_;
};

// The parameter is passed on as readsFirst: true gives the orderly close, false the reset. The
// controller has to word both alike.
class ControllerToolHandshakeEndTest : public ControllerToolAsioTlsTransportTest,
                                       public ::testing::WithParamInterface<bool> {};

// A receiver that closes a connection mid-handshake (it admits only so many, and gives each a
// deadline) has not judged the credential: the message must not send the user to pair again.
TEST_P(ControllerToolHandshakeEndTest, SaysTheReceiverClosedTheConnectionNotThatItRefused) {
    HandshakeEndingServer server(GetParam());
    // Started directly and not through controller, which would add the port of the fixture's
    // listener, and this test has none.
    auto run = ChildProcess::start({NIMBLETRACE_CONTROLLER, "resume", "--host", "127.0.0.1",
                                    "--port", std::to_string(server.port())},
                                   {"NIMBLETRACE_TOKEN=" + issuedTokenText});
    ASSERT_TRUE(run);
    ASSERT_TRUE(exits(*run));
    EXPECT_EQ(run->exitCode(), 1);
    EXPECT_NE(run->errors().find("closed the connection during the handshake"), std::string::npos)
        << run->errors();
    EXPECT_NE(run->errors().find("try again"), std::string::npos) << run->errors();
    // This wording would blame the credential, which nobody has looked at yet.
    EXPECT_EQ(run->errors().find("did not accept"), std::string::npos) << run->errors();
}

INSTANTIATE_TEST_SUITE_P(Ends, ControllerToolHandshakeEndTest, ::testing::Bool(),
                         [](const auto& row) {
                             return std::string(row.param ? "closedAfterReading" : "resetUnread");
                         });

// Runs that must end over their arguments or environment. No listener is started, so a controller
// that went on to connect would fail with another status than the expected 2.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    // Only a part of the error text, so the words around it can change without touching the row.
    const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class ControllerToolUsageTest : public ControllerToolAsioTlsTransportTest,
                                public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ControllerToolUsageTest, RefusesWithStatusTwo) {
    const auto& c = GetParam();
    auto run = controller(c.args, c.environment);
    ASSERT_TRUE(run);
    ASSERT_TRUE(exits(*run));
    EXPECT_EQ(run->exitCode(), 2);
    EXPECT_NE(run->errors().find(c.message), std::string::npos) << run->errors();
}

// In badPort 70000 is above the highest port, 65535, and the fixture then adds "--port 1" behind
// it: the first value has to be rejected, not quietly replaced by the later one. In unknownOption
// the message names the option but the row does not check whether its value is shown.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ControllerToolUsageTest,
    ::testing::Values(
        UsageCase{"noCredentialChosen", {}, {}, "choose one of"},
        UsageCase{"receiverAndPort", {"resume", "--receiver", "desk"}, {}, "not both"},
        UsageCase{"credentialForCommand", {"resume", "--pair"}, {}, "choose the credential"},
        UsageCase{"pairWithoutPlaceForToken", {"pair"}, {}, "needs --token-file"},
        UsageCase{"browseWithAddress", {"browse"}, {}, "browse takes no receiver"},
        UsageCase{"badHeartbeat", {"--pair", "--heartbeat-ms", "-1"}, {}, "--heartbeat-ms wants"},
        UsageCase{"bothCredentials", {"--pair", "--resume"}, {}, "choose one of"},
        UsageCase{"pinMissing", {"--pair"}, {"NIMBLETRACE_PIN="}, "set NIMBLETRACE_PIN"},
        UsageCase{"tokenMissing", {"--resume"}, {"NIMBLETRACE_TOKEN="}, "set NIMBLETRACE_TOKEN"},
        UsageCase{"badPort", {"--pair", "--port", "70000"}, {}, "--port wants"},
        UsageCase{"unknownOption", {"--pair", "--pin", "12345678"}, {}, "unknown option --pin"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace nimbletrace::testing
