// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include "ControllerCommand.hpp"

namespace nimbletrace::controller {
namespace {

// Checks how one typed line turns into a wire message, an error or nothing at all. Every row of
// the table below is one test: the line goes through ControllerCommand::parse, and the alternative
// held by the returned variant is compared with the row. A row's wire is looked at first, then its
// error, so a row should set at most one of them. Wire text must match in full, error text only in
// part.
struct CommandCase {
    const char* name;
    const char* line;
    const char* wire;   // the line sent, or nullptr
    const char* error;  // part of the error text, or nullptr; both nullptr: nothing is sent
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class ControllerCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ControllerCommandTest, Parses) {
    const auto& c = GetParam();
    const auto parsed = ControllerCommand::parse(c.line);
    if (c.wire) {
        // Stops the test on the wrong alternative, where the std::get below would throw.
        ASSERT_TRUE(std::holds_alternative<ControllerCommand::WireLine>(parsed));
        // The whole text is compared, so key order and number format count too: "+2" must come out
        // as 2.0 and "1e1" as 10.0.
        EXPECT_EQ(std::get<ControllerCommand::WireLine>(parsed).json, c.wire);
    } else if (c.error) {
        ASSERT_TRUE(std::holds_alternative<ControllerCommand::Error>(parsed));
        // A substring search, so a row names just the telling part of the message; the full text
        // is printed on failure.
        EXPECT_NE(std::get<ControllerCommand::Error>(parsed).text.find(c.error), std::string::npos)
            << std::get<ControllerCommand::Error>(parsed).text;
    } else {
        // Blank input is neither sent nor reported as an error.
        EXPECT_TRUE(std::holds_alternative<ControllerCommand::Nothing>(parsed));
    }
}

// Left maps to button 0 and right to 1, and commands without deltas still carry zeros. A line that
// opens with a brace, even after a space, is passed on byte for byte, with its spacing and its
// large dx untouched. Command words are case-sensitive. Row names become test names, so they must
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Lines, ControllerCommandTest,
    ::testing::Values(CommandCase{"move", "move 3 -1.5",
                                  R"({"kind":"move","dx":3.0,"dy":-1.5,"button":0})", nullptr},
                      CommandCase{"moveWithSpacesAndCarriageReturn", "  move\t+2  1e1 \r",
                                  R"({"kind":"move","dx":2.0,"dy":10.0,"button":0})", nullptr},
                      CommandCase{"scroll", "scroll 0 -40",
                                  R"({"kind":"scroll","dx":0.0,"dy":-40.0,"button":0})", nullptr},
                      CommandCase{"clickLeft", "click left",
                                  R"({"kind":"click","dx":0.0,"dy":0.0,"button":0})", nullptr},
                      CommandCase{"downRight", "down right",
                                  R"({"kind":"mouseDown","dx":0.0,"dy":0.0,"button":1})", nullptr},
                      CommandCase{"upLeft", "up left",
                                  R"({"kind":"mouseUp","dx":0.0,"dy":0.0,"button":0})", nullptr},
                      CommandCase{"heartbeat", "heartbeat",
                                  R"({"kind":"heartbeat","dx":0.0,"dy":0.0,"button":0})", nullptr},
                      CommandCase{"rawJsonUnchanged", R"( {"kind":"move", "dx":1e9})",
                                  R"( {"kind":"move", "dx":1e9})", nullptr},
                      CommandCase{"blank", " \t", nullptr, nullptr},
                      CommandCase{"unknown", "jump 1 2", nullptr, "unknown command \"jump\""},
                      CommandCase{"capitalised", "Move 1 2", nullptr, "unknown command"},
                      CommandCase{"moveOneNumber", "move 1", nullptr, "move DX DY"},
                      CommandCase{"moveThreeNumbers", "move 1 2 3", nullptr, "move DX DY"},
                      CommandCase{"notANumber", "move 1 two", nullptr, "not a number: \"two\""},
                      CommandCase{"infinite", "scroll inf 0", nullptr, "not a number: \"inf\""},
                      CommandCase{"trailingJunk", "move 1x 0", nullptr, "not a number: \"1x\""},
                      CommandCase{"middleButton", "click middle", nullptr, "click left|right"},
                      CommandCase{"buttonMissing", "down", nullptr, "down left|right"},
                      CommandCase{"heartbeatWithMore", "heartbeat now", nullptr, "takes nothing"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace nimbletrace::controller
