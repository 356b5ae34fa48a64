// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbletrace::controller {

/// Walks a command line once, option by option, and keeps the first mistake to report; what
/// follows a mistake is not read. Shared by the controller and the latency bench.
class ArgumentReader {
  public:
    explicit ArgumentReader(const std::vector<std::string_view>& arguments)
        : arguments_(arguments) {}

    /// True while there is an argument left and no mistake has been found.
    bool hasNext() const { return next_ < arguments_.size() && error_.empty(); }
    /// The next argument, which becomes the option the values and mistakes below speak of.
    std::string_view next();
    /// The argument after the current option: "<option> needs a value" when there is none.
    std::string value();
    /// The value as a whole number from `low` to `high`: "<option> wants <what> from <low> to
    /// <high>" otherwise.
    int number(int low, int high, const char* what);
    /// Keeps `text` unless a mistake was found already.
    void fail(std::string text);

    /// The first mistake; empty while there is none.
    const std::string& error() const { return error_; }

    /// `text` as a number from `low` to `high`, the whole of it; nothing otherwise.
    template <typename Number>
    static std::optional<Number> numberFrom(std::string_view text, Number low, Number high) {
        Number parsed{};
        const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (problem != std::errc() || end != text.data() + text.size() || parsed < low ||
            parsed > high) {
            return std::nullopt;
        }
        return parsed;
    }

  private:
    const std::vector<std::string_view>& arguments_;
    std::size_t next_ = 0;
    std::string_view current_;
    std::string error_;
};

}  // namespace nimbletrace::controller
