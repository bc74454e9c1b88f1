/*
 * Runs the server's whole loop on input held in memory and checks the lines it writes, then tests
 * the progress notes by themselves. Most cases put a ping after the request under test: its answer
 * is known in full, so it shows that the server went on. The cancellation and queue tests need a
 * call that lasts while later lines are read, which slow fake tests or real Lua scripts provide.
 * The progress tests call their functions directly, and the throttling one passes in its own time
 * points instead of waiting.
 */
#include "skv/app/agent_tools/mcp_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "fake_tool_host.h"
#include "skv/app/agent_tools/mcp_progress.h"
#include "skv/core/json_text_reader.h"
#include "skv/lua/vm/lua_vm.h"

namespace skv {
namespace {

using testing::FakeAgentGuide;
using testing::FakeToolHost;

// What one run of the server left behind: its result, its output split into lines without their
// line feeds, and its diagnostics.
struct Served {
    Result<void, std::string> result;
    std::vector<std::string> lines;
    std::string diagnostics;
};

// Returns once serve_mcp has ended, so the output is complete when it is split. The host belongs
// to the caller, who can look at its log and counters afterwards; the guide is new for each run.
Served serve(FakeToolHost& host, const std::string& input, const McpServerLimits& limits = {}) {
    FakeAgentGuide guide;
    std::ostringstream output;
    std::ostringstream diagnostics;
    Served served{serve_mcp(host, guide, std::make_shared<std::istringstream>(input), output, diagnostics, limits), {}, {}};
    std::istringstream written(output.str());
    for (std::string line; std::getline(written, line);) served.lines.push_back(line);
    served.diagnostics = diagnostics.str();
    // getline would take a last line without its line feed just the same, so the ending is checked
    // on the whole text. A run that wrote nothing passes too.
    EXPECT_TRUE(output.str().empty() || output.str().back() == '\n');
    return served;
}

// The id is pasted in as raw JSON: ping("5") has a number as its id, ping("\"5\"") a string.
std::string ping(std::string_view id) { return R"({"jsonrpc":"2.0","id":)" + std::string(id) + R"(,"method":"ping"})"; }
std::string pong(std::string_view id) { return R"({"id":)" + std::string(id) + R"(,"jsonrpc":"2.0","result":{}})"; }
// A notification has no id of its own, so no answer to it is expected in the output.
std::string cancel(std::string_view id) {
    return R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" + std::string(id) + "}}";
}

TEST(McpServer, AnswersLinesInOrderAndSkipsBlanksAndNotifications) {
    FakeToolHost host;
    // The last ping has no line feed after it: the end of the input ends a line as well.
    const Served served = serve(host, "\n \t \n" + ping("1") + "\r\n" +
                                          R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n" + ping("2"));
    ASSERT_TRUE(served.result);
    EXPECT_EQ(served.lines, (std::vector<std::string>{pong("1"), pong("2")}));
}

TEST(McpServer, AnswersRequestsWhoseCancellationCameFirst) {
    FakeToolHost host;
    // A cancellation that comes before its request isn't held against it, so both later pings with
    // id 9 are answered. The number 5 and the string "5" are different ids besides.
    const Served served = serve(host, cancel("9") + "\n" + ping("9") + "\n" + ping("9") + "\n" + cancel("5") + "\n" +
                                          ping("\"5\"") + "\n");
    EXPECT_EQ(served.lines, (std::vector<std::string>{pong("9"), pong("9"), pong("\"5\"")}));

    std::string input;
    // 257 early cancellations, for ids 1000 to 1256: the first and the last of these ids still get
    // their answers.
    for (int id = 1000; id < 1257; ++id) input += cancel(std::to_string(id)) + "\n";
    input += ping("1000") + "\n" + ping("1256") + "\n";
    EXPECT_EQ(serve(host, input).lines, (std::vector<std::string>{pong("1000"), pong("1256")}));
}

TEST(McpServer, DropsAWaitingRequestCancelledWhileACallRuns) {
    FakeToolHost host;
    host.addon = WorkspaceAddonInfo{"My", {}, {}};
    // 200 tests of at least 1 ms each keep call 1 running for 200 ms or more, time for the lines
    // after it to be read and for ping 2 to be cancelled while it waits. A cancelled request gets
    // no answer at all, not even an error.
    host.tests = std::vector<std::string>(200, "slow");
    host.during_test = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    const std::string call = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"run_tests"}})";
    const Served served = serve(host, call + "\n" + ping("2") + "\n" + ping("3") + "\n" + cancel("2") + "\n");
    ASSERT_EQ(served.lines.size(), 2u);
    EXPECT_TRUE(served.lines[0].starts_with(R"({"id":1,"jsonrpc":"2.0","result":)")) << served.lines[0];
    EXPECT_EQ(served.lines[1], pong("3"));
}

TEST(McpServer, DropsTheAnswerOfACallCancelledWhileItRuns) {
    FakeToolHost host;
    host.addon = WorkspaceAddonInfo{"My", {}, {}};
    // At least a second of work, so that the cancellation is read long before the tests would be
    // through.
    host.tests = std::vector<std::string>(1000, "slow");
    host.during_test = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    const std::string call = R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"run_tests"}})";
    const Served served = serve(host, call + "\n" + cancel("5") + "\n" + ping("6") + "\n");
    EXPECT_EQ(served.lines, (std::vector<std::string>{pong("6")}));
    // Shows that the run itself was cut short, not just that its answer was held back.
    EXPECT_LT(host.tests_run, 1000);
    EXPECT_TRUE(host.log.entries.back().text.starts_with("The agent cancelled run_tests after "));
}

// Input that hands over its first part at once and the rest only after a
// pause, as an agent that sends more while its call runs.
class PausingInput : public std::streambuf {
public:
    PausingInput(std::string first, std::string rest, std::chrono::milliseconds pause)
        : parts_{std::move(first), std::move(rest)}, pause_(pause) {}

protected:
    // The stream calls this when it has used up the current part. The first part comes at once,
    // the second after the pause, and then the input ends. The character is returned without being
    // consumed, as underflow requires.
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (next_ >= 2) return traits_type::eof();
        if (next_ == 1) std::this_thread::sleep_for(pause_);
        std::string& part = parts_[next_++];
        setg(part.data(), part.data(), part.data() + part.size());
        // An empty part has no character to return, and reading *gptr() there would be out of
        // bounds, so the next part is tried. next_ has already moved on, so this ends at eof at
        // the latest.
        return part.empty() ? underflow() : traits_type::to_int_type(*gptr());
    }

private:
    // setg points into these strings, so they must stay unchanged and in place while the stream is
    // read.
    std::string parts_[2];
    std::chrono::milliseconds pause_;
    std::size_t next_ = 0;
};

struct PausingStream : std::istream {
    PausingStream(std::string first, std::string rest, std::chrono::milliseconds pause)
        : std::istream(nullptr), input(std::move(first), std::move(rest), pause) {
        // The istream base is built before the `input` member, so it starts without a buffer and
        // gets it here. Setting the buffer also clears the bad state that a null buffer leaves,
        // without which reads would fail.
        rdbuf(&input);
    }
    PausingInput input;
};

// run_lua in a real Lua state under `budget`; the last error is kept.
struct LuaToolHost : FakeToolHost {
    // The lambda below captures `this`, so a host must stay where it was built.
    explicit LuaToolHost(std::chrono::milliseconds budget) : vm(lua::LuaVm::create()) {
        // Exposes the VM's own stop signal as the host's, so that a stop requested through the
        // host reaches the script that runs in this VM.
        stop = vm->stop_signal();
        lua = [this, budget](std::string_view code) -> Result<std::vector<std::string>, std::string> {
            // Lives until the lambda returns, so the budget covers both loading and running the
            // code.
            lua::ScriptDeadline deadline(*vm, budget);
            // The leading "=" makes Lua use the rest as the chunk's name unchanged, which is why
            // errors begin with "run_lua:1:".
            auto loaded = lua::load_text_chunk(vm->state(), code, "=run_lua");
            if (!loaded) return unexpected(loaded.error().text());
            auto ran = lua::protected_call(vm->state(), 0, 0);
            if (!ran) {
                // A cancelled call's answer is dropped, so the error is kept here for the test to
                // read. Errors in loading the code are returned without being kept.
                last_error = ran.error().text();
                return unexpected(last_error);
            }
            return std::vector<std::string>{};
        };
    }
    std::unique_ptr<lua::LuaVm> vm;
    std::string last_error;
};

// The code is pasted into a JSON string without escaping, so it must hold no double quotes,
// backslashes or control characters. The scripts here use single quotes for that reason.
std::string run_lua_call(std::string_view id, std::string_view code) {
    return R"({"jsonrpc":"2.0","id":)" + std::string(id) +
           R"(,"method":"tools/call","params":{"name":"run_lua","arguments":{"code":")" + std::string(code) + "\"}}}";
}

TEST(McpServer, StopsARunningScriptWhenItsCallIsCancelled) {
    // Two ways to be stuck: a loop of Lua instructions, and one long call of string.find. The
    // second spends its time inside a C function, where a check made between Lua instructions
    // would never get its turn.
    for (std::string_view code : {"while true do end", "return string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b')"}) {
        LuaToolHost host(std::chrono::seconds(20));
        FakeAgentGuide guide;
        std::ostringstream output;
        std::ostringstream diagnostics;
        // The 200 ms pause lets the script get going before its cancellation is sent.
        auto input = std::make_shared<PausingStream>(run_lua_call("5", code) + "\n", cancel("5") + "\n" + ping("6") + "\n",
                                                     std::chrono::milliseconds(200));
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(serve_mcp(host, guide, input, output, diagnostics));
        // Ten seconds is well under the script's budget of 20, so an end by then comes from the
        // cancellation and not from the deadline.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << code;
        // The cancelled call has no answer; the server answers what follows.
        EXPECT_EQ(output.str(), pong("6") + "\n") << code;
        EXPECT_EQ(host.last_error, "run_lua:1: The request was cancelled, so the script was stopped.") << code;
        // The next call runs normally.
        EXPECT_FALSE(host.stop->requested());
        EXPECT_TRUE(host.lua("return 1"));
    }
}

TEST(McpServer, StopsACancelledScriptThatHadNotBegunAtOnce) {
    LuaToolHost host(std::chrono::seconds(20));
    const auto start = std::chrono::steady_clock::now();
    // Without a pause, the cancellation can be read before the script has begun. The stop must
    // still count when the script starts, or the endless loop would go on until its 20-second
    // budget is spent.
    const Served served = serve(host, run_lua_call("5", "while true do end") + "\n" + cancel("5") + "\n" + ping("6") + "\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(served.lines, (std::vector<std::string>{pong("6")}));
}

TEST(McpServer, AnswersABacktrackingPatternWithinItsDeadline) {
    // Nothing is cancelled here, so the 300 ms budget alone has to end the match, again inside a
    // single string.find.
    LuaToolHost host(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    const Served served =
        serve(host, run_lua_call("5", "return string.find(string.rep('a', 17), string.rep('a*', 17) .. 'b')") + "\n" +
                        ping("6") + "\n");
    // Unstopped, the match would run for hours; the budget is processor
    // time, which a busy machine stretches on the wall clock.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    // Unlike a cancelled call, one that ran out of time is answered, with the error in its result.
    ASSERT_EQ(served.lines.size(), 2u);
    EXPECT_NE(served.lines[0].find("run_lua:1: Script ran past its time limit and was stopped"), std::string::npos)
        << served.lines[0];
    EXPECT_EQ(served.lines[1], pong("6"));
}

TEST(McpServer, SendsRisingProgressForACallWithAToken) {
    FakeToolHost host;
    host.addon = WorkspaceAddonInfo{"My", {}, {}};
    host.tests = {"first", "second"};
    // The token is null on purpose: having the member is what asks for progress, and its value is
    // handed back as it came.
    const std::string call =
        R"({"jsonrpc":"2.0","id":"r","method":"tools/call","params":{"name":"run_tests","_meta":{"progressToken":null}}})";
    const Served served = serve(host, call + "\n");
    // Two notes and the answer at least. How many notes come in between depends on timing, since
    // notes that follow each other quickly are held back.
    ASSERT_GE(served.lines.size(), 3u);
    double last = -1.0;
    // Leaves out the last line, which is the call's answer. `last` starts below zero so that a
    // first progress of 0 would pass as a rise.
    for (std::size_t i = 0; i + 1 < served.lines.size(); ++i) {
        const JsonValue note = parse_json_text(served.lines[i]).value();
        const JsonObject& params = note.as_object().find("params")->as_object();
        EXPECT_EQ(note.as_object().find("method")->as_string(), "notifications/progress");
        EXPECT_TRUE(params.find("progressToken")->is_null());
        const double progress = params.find("progress")->as_number();
        EXPECT_GT(progress, last);
        last = progress;
    }
    // Three addons make a total of 5: one step for each, then the login events and the frame
    // layout. With Beta, the second, in hand, one step is done.
    EXPECT_EQ(served.lines.front(),
              R"j({"jsonrpc":"2.0","method":"notifications/progress","params":{"message":"Loading addons: Beta (2 / 3)","progress":1.0,"progressToken":null,"total":5.0}})j");
    // The tests count on from the load's 5 steps: the two tests raise the total to 7, and the
    // first begins at 5, so progress doesn't fall back between the phases.
    EXPECT_EQ(served.lines[served.lines.size() - 2],
              R"j({"jsonrpc":"2.0","method":"notifications/progress","params":{"message":"Running tests: first (1 / 2)","progress":5.0,"progressToken":null,"total":7.0}})j");
    EXPECT_TRUE(served.lines.back().starts_with(R"({"id":"r","jsonrpc":"2.0","result":{"content":)"));
}

TEST(McpServer, RepairsInvalidUtf8AndGoesOn) {
    FakeToolHost host;
    // FF can't occur in UTF-8 and becomes U+FFFD (EF BF BD), here within the id, so the answer
    // carries the repaired id. The lone C3 is replaced too, but the line it leaves isn't JSON and
    // gets a parse error.
    const Served served = serve(host, ping("\"a\xff\"") + "\n\xC3\n" + ping("2") + "\n");
    ASSERT_EQ(served.lines.size(), 3u);
    EXPECT_EQ(served.lines[0], pong("\"a\xEF\xBF\xBD\""));
    EXPECT_TRUE(served.lines[1].starts_with(R"({"error":{"code":-32700,"message":"Parse error: )"));
    EXPECT_EQ(served.lines[2], pong("2"));
}

TEST(McpServer, RefusesOverlongLinesAndDeepNestingWithErrors) {
    FakeToolHost host;
    McpServerLimits limits;
    // A ping with a one-digit id takes 40 bytes and fits.
    limits.max_line_bytes = 64;
    const Served served = serve(host, ping("1") + "\n" + std::string(1000, '[') + "\n" + ping("2") + "\n", limits);
    ASSERT_EQ(served.lines.size(), 3u);
    // The id is null because none is taken from a refused line. The refusal itself is longer than
    // 64 bytes and is sent all the same.
    EXPECT_EQ(served.lines[1],
              R"({"error":{"code":-32600,"message":"Invalid request: a message line holds at most 64 bytes"},"id":null,"jsonrpc":"2.0"})");
    EXPECT_EQ(served.lines[2], pong("2"));

    // These 10000 bytes fit the default line limit, so it is the parser's limit on nesting that
    // refuses them.
    const Served deep = serve(host, std::string(5000, '[') + std::string(5000, ']') + "\n" + ping("3") + "\n");
    ASSERT_EQ(deep.lines.size(), 2u);
    EXPECT_NE(deep.lines[0].find("recursion limit exceeded"), std::string::npos);
    EXPECT_EQ(deep.lines[1], pong("3"));
}

TEST(McpServer, AnswersRequestsBeyondTheQueueBoundWithAnError) {
    FakeToolHost host;
    host.addon = WorkspaceAddonInfo{"My", {}, {}};
    host.tests = std::vector<std::string>(200, "slow");
    host.during_test = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    McpServerLimits limits;
    // While call 1 runs for 200 ms or more, eleven lines come in for a queue of two. The pings
    // fill it, so the five tools/list requests behind them find it full.
    limits.max_pending_lines = 2;
    std::string input = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"run_tests"}})" "\n";
    for (int id = 10; id < 15; ++id) input += ping(std::to_string(id)) + "\n";
    for (int id = 20; id < 25; ++id) input += R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/list"})" "\n";
    input += R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n";
    const Served served = serve(host, input, limits);
    int busy = 0;
    int answered = 0;
    for (const std::string& line : served.lines) {
        // Answers are matched by id and not by position, since pings beyond the bound overtake
        // those that wait in the queue.
        for (int id = 10; id < 15; ++id)
            if (line == pong(std::to_string(id))) ++answered;
        for (int id = 20; id < 25; ++id)
            if (line.find(R"("code":-32000)") != std::string::npos &&
                line.find(R"("id":)" + std::to_string(id) + ",") != std::string::npos)
                ++busy;
    }
    // Pings beyond the bound are answered at once; the other requests are refused.
    EXPECT_EQ(answered, 5);
    // Each refusal carries its request's id, so the agent knows which call to send again. The
    // notification has no id to answer, so its loss shows up only in the diagnostics.
    EXPECT_EQ(busy, 5);
    EXPECT_NE(served.diagnostics.find("SKV dropped a message without an id"), std::string::npos);
}

TEST(McpServer, AnswersAFloodWhileNoCallRuns) {
    FakeToolHost host;
    McpServerLimits limits;
    // The bound refuses requests only while a call keeps the queue from moving: with none running,
    // all 500 pings are answered, and in their order.
    limits.max_pending_lines = 2;
    std::string input;
    std::vector<std::string> expected;
    for (int id = 0; id < 500; ++id) {
        input += ping(std::to_string(id)) + "\n";
        expected.push_back(pong(std::to_string(id)));
    }
    EXPECT_EQ(serve(host, input, limits).lines, expected);
}

TEST(McpServer, AnswersAnOverlongAnswerWithItsSize) {
    FakeToolHost host;
    // 5000 bytes in the value alone push the answer past the limit of 4096 set below.
    host.lua = [](std::string_view) -> Result<std::vector<std::string>, std::string> {
        return std::vector<std::string>{std::string(5000, 'x')};
    };
    McpServerLimits limits;
    limits.max_line_bytes = 4096;
    const Served served = serve(host, run_lua_call("4", "return big") + "\n" + ping("5") + "\n", limits);
    ASSERT_EQ(served.lines.size(), 2u);
    const JsonValue answer = parse_json_text(served.lines[0]).value();
    const JsonObject& result = answer.as_object().find("result")->as_object();
    // The agent gets a normal tool result marked as an error, not a JSON-RPC error, and this
    // replacement has to fit the limit itself.
    EXPECT_TRUE(result.find("isError")->as_bool());
    const std::string text = result.find("content")->as_array()[0].as_object().find("text")->as_string();
    EXPECT_TRUE(text.starts_with("SKV's answer holds ")) << text;
    EXPECT_NE(text.find(", and a message line holds at most 4096 bytes"), std::string::npos) << text;
    EXPECT_LT(served.lines[0].size(), 4096u);
    EXPECT_EQ(served.lines[1], pong("5"));
}

// One rule both ways: a line of the limit's size is read, and an answer of
// that size is sent; only a longer one is refused, with the rule's words.
TEST(McpServer, TakesAndSendsLinesOfTheLimitsSizeAndRefusesLongerOnes) {
    FakeToolHost host;
    // The code names how many bytes the value holds.
    host.lua = [](std::string_view code) -> Result<std::vector<std::string>, std::string> {
        // For instance, the code "10" gives a value of ten bytes.
        return std::vector<std::string>{std::string(std::stoul(std::string(code)), 'x')};
    };
    constexpr std::size_t kLimit = 4096;
    McpServerLimits limits;
    limits.max_line_bytes = kLimit;
    // Each byte of the value is one byte of the answer.
    const std::size_t bare = serve(host, run_lua_call("1", "0") + "\n").lines.at(0).size();
    // Runs under the default limits, so that an answer's true size can be measured before the
    // small limit is applied.
    const auto answer_of = [&](std::size_t bytes) {
        return serve(host, run_lua_call("1", std::to_string(bytes)) + "\n").lines.at(0);
    };
    // An answer with an empty value takes `bare` bytes, so a value of kLimit - bare brings the
    // line to exactly 4096.
    const std::string at_limit = answer_of(kLimit - bare);
    ASSERT_EQ(at_limit.size(), kLimit);
    EXPECT_EQ(serve(host, run_lua_call("1", std::to_string(kLimit - bare)) + "\n", limits).lines,
              std::vector<std::string>{at_limit});
    // One more byte in the value makes 4097, the size the refusal has to name.
    const std::vector<std::string> past = serve(host, run_lua_call("1", std::to_string(kLimit - bare + 1)) + "\n", limits).lines;
    ASSERT_EQ(past.size(), 1u);
    EXPECT_NE(past[0].find("SKV's answer holds 4097 bytes, and a message line holds at most 4096 bytes"),
              std::string::npos)
        << past[0];

    // A request padded with blanks to the limit, and one byte past it.
    const std::string head = R"({"jsonrpc":"2.0","id":7,"method":"ping")";
    // The head takes 39 bytes and the closing brace one, so 4056 blanks fill the line to 4096.
    // Blanks before the brace leave it valid JSON.
    const std::string request_at_limit = head + std::string(kLimit - head.size() - 1, ' ') + "}";
    ASSERT_EQ(request_at_limit.size(), kLimit);
    EXPECT_EQ(serve(host, request_at_limit + "\n", limits).lines, std::vector<std::string>{pong("7")});
    const std::vector<std::string> refused{
        R"({"error":{"code":-32600,"message":"Invalid request: a message line holds at most 4096 bytes"},)"
        R"("id":null,"jsonrpc":"2.0"})"};
    EXPECT_EQ(serve(host, " " + request_at_limit + "\n", limits).lines, refused);
    // A CRLF ending is no part of the line, as a line feed isn't.
    EXPECT_EQ(serve(host, request_at_limit + "\r\n" + ping("8") + "\r\n", limits).lines,
              (std::vector<std::string>{pong("7"), pong("8")}));
    EXPECT_EQ(serve(host, " " + request_at_limit + "\r\n", limits).lines, refused);
    // Just one carriage return belongs to the ending. The other counts as part of the line and
    // takes it to 4097 bytes.
    EXPECT_EQ(serve(host, request_at_limit + "\r\r\n", limits).lines, refused);
}

TEST(McpServer, EndsWithTheErrorWhenOutputFails) {
    FakeToolHost host;
    FakeAgentGuide guide;
    std::ostringstream output;
    // The stream is broken from the start, so the first answer already can't be written. The
    // server then ends with an error instead of working on for an agent that can't hear it.
    output.setstate(std::ios::badbit);
    std::ostringstream diagnostics;
    const auto result = serve_mcp(host, guide, std::make_shared<std::istringstream>(ping("1") + "\n"), output, diagnostics);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "SKV couldn't write to standard output: the agent's end of it has closed");
}

TEST(McpProgress, ThrottlesByProgressTimeAndLabel) {
    ProgressState state;
    const auto start = std::chrono::steady_clock::now();
    // Without a token nothing is sent, and the attempt isn't counted: the same label at the same
    // time goes out below once there is a token.
    EXPECT_FALSE(send_mcp_progress(state, 1, std::nullopt, "A", "A: x", start));
    state.token = JsonValue(7);
    EXPECT_TRUE(send_mcp_progress(state, 0, std::nullopt, "A", "A: x", start));
    // Progress must rise above the last note's, so a new label isn't enough by itself.
    EXPECT_FALSE(send_mcp_progress(state, 0, std::nullopt, "B", "B: x", start));
    // Progress has risen, but 199 ms after the last note is too soon under the same label. The
    // next call, at the same moment, passes because its label is new.
    EXPECT_FALSE(send_mcp_progress(state, 1, std::nullopt, "A", "A: y", start + std::chrono::milliseconds(199)));
    EXPECT_TRUE(send_mcp_progress(state, 1, std::nullopt, "B", "B: y", start + std::chrono::milliseconds(199)));
    // Measured from the last note sent, at 199 ms, this comes 201 ms later, so it passes under an
    // unchanged label.
    const auto later = send_mcp_progress(state, 2, 4.0, "B", "B: z", start + std::chrono::milliseconds(400));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->as_object().find("params")->as_object().find("total")->as_number(), 4.0);
}

TEST(McpProgress, ReportsLoadStagesWithTheirTotals) {
    const std::vector<std::string> order = {"A", "Blizzard_B", "C"};
    // In order: the stage, the index of the next addon, the steps done and in all within that
    // addon, then the expected message, progress and total. In the second case one addon is done
    // and the next is at 1 of 4, so progress is 1 + 1/4 = 1.25, and the total is 3 addons + 2
    // login steps = 5.
    const std::tuple<LoadStage, std::size_t, std::optional<std::pair<std::size_t, std::size_t>>, std::string, double,
                     std::optional<double>>
        cases[] = {
            {LoadStage::NewRuntime, 0, std::nullopt, "Loading addons: Starting a new Lua VM", 0.0, std::nullopt},
            {LoadStage::Addons, 1, std::pair<std::size_t, std::size_t>{1, 4}, "Loading Blizzard's UI: Blizzard_B (2 / 3)",
             1.25, 5.0},
            {LoadStage::LoginEvents, 3, std::nullopt, "Logging in: Firing the login events", 3.0, 5.0},
            {LoadStage::FrameSync, 3, std::nullopt, "Logging in: Laying out the frames", 4.0, 5.0},
        };
    for (const auto& [stage, next, steps, message, progress, total] : cases) {
        // A new state for each case, since a note sent in one would otherwise throttle the next.
        ProgressState state;
        state.token = JsonValue("t");
        LoadProgress load;
        load.stage = stage;
        load.addon_order = order;
        load.next = next;
        load.cursor_steps = steps;
        const auto note = report_load_progress(state, std::nullopt, &load);
        ASSERT_TRUE(note) << message;
        const JsonObject& params = note->as_object().find("params")->as_object();
        EXPECT_EQ(params.find("message")->as_string(), message);
        EXPECT_EQ(params.find("progress")->as_number(), progress);
        EXPECT_EQ(params.contains("total"), total.has_value());
    }
    ProgressState state;
    state.token = JsonValue("t");
    // With no load under way there is nothing to report, even though a token is set.
    EXPECT_FALSE(report_load_progress(state, std::nullopt, nullptr));
}

}  // namespace
}  // namespace skv
