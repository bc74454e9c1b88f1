#include "platform/process_launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skv::platform {
namespace {

// The C runtime's reading of a command line: spaces and tabs outside quotes
// separate; 2n backslashes before a quote give n and the quote opens or
// closes; 2n+1 give n and a literal quote; other backslashes are literal.
std::vector<std::string> runtime_split(std::string_view line) {
    std::vector<std::string> arguments;
    std::size_t at = 0;
    for (;;) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        if (at == line.size()) return arguments;
        std::string argument;
        bool quoted = false;
        while (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) {
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == '\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == '"') {
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    argument += '"';
                } else {
                    quoted = !quoted;
                }
                ++at;
            } else {
                argument.append(backslashes, '\\');
                if (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) argument += line[at++];
            }
        }
        arguments.push_back(std::move(argument));
    }
}

TEST(ProcessLaunch, ArgumentsAreQuotedByTheRuntimesRules) {
    struct Case {
        std::string argument;
        std::string quoted;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"vertical\vtab", "\"vertical\vtab\""},
        {"say\"hi", "\"say\\\"hi\""},
        {"\"", "\"\\\"\""},
        // Backslashes not before a quote are literal, quoted or not.
        {"C:\\Dev\\MyAddon", "C:\\Dev\\MyAddon"},
        {"C:\\My Addons\\x", "\"C:\\My Addons\\x\""},
        {"trailing\\", "trailing\\"},
        // Before a quote each backslash doubles, and the quote gets one.
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        // Before the closing quote the backslashes double.
        {"C:\\My Addons\\", "\"C:\\My Addons\\\\\""},
        {"two\\\\ ", "\"two\\\\ \""},
        {"two words\\\\", "\"two words\\\\\\\\\""},
        {"\\\\server\\share dir\\", "\"\\\\server\\share dir\\\\\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windows_quoted_argument(c.argument), c.quoted) << c.argument;
        EXPECT_EQ(runtime_split(windows_quoted_argument(c.argument)), std::vector<std::string>{c.argument})
            << c.argument;
    }
}

TEST(ProcessLaunch, CommandLineKeepsEachArgumentWhole) {
    const std::vector<std::string> arguments = {"C:\\Program Files\\Skarvel\\skv-app.exe", "", "a b", "x\\\"y\\",
                                                "--workspace=C:\\Dev\\My Addon\\", "\\"};
    const std::string line = windows_command_line(arguments);
    EXPECT_EQ(line,
              "\"C:\\Program Files\\Skarvel\\skv-app.exe\" \"\" \"a b\" \"x\\\\\\\"y\\\\\" "
              "\"--workspace=C:\\Dev\\My Addon\\\\\" \\");
    EXPECT_EQ(runtime_split(line), arguments);
}

}  // namespace
}  // namespace skv::platform
