// The window's tool listener over real loopback sockets, the --mcp-connect
// relay as a real child process, and the frame loop answering agents'
// requests on the UI thread over headless toolkit frames.

#include "agent_requests/agent_requests.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "canvas/window_input.h"
#include "ci_skip.h"
#include "headless_gui.h"
#include "frame_loop/window_panel_list.h"
#include "platform/child_process.h"
#include "platform/loopback_socket.h"
#include "platform/piped_child.h"
#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_prompts.h"
#include "side_tabs/agent_tab/agent_sending.h"
#include "skv/app/agent_tools/json_rpc.h"
#include "skv/app/common/json_line.h"
#include "skv/app/game_cache/mount_job.h"
#include "skv/app/loading/loading.h"
#include "frame_loop/frame_loop.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "panel/panel_registry.h"
#include "skv/app/tool_listener/mcp_listener.h"
#include "skv/core/json_text_reader.h"
#include "source_dir.h"
#include "test_support.h"
#include "ui_wake_looks.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HeadlessGui;
using test::TempDir;
using test::write_file;

// One side of a loopback connection, read a line at a time with a deadline.
class LineClient {
public:
    explicit LineClient(std::uint16_t port) {
        auto connected = platform::connect_loopback(port);
        EXPECT_TRUE(connected) << connected.error().text;
        if (connected) stream_ = std::move(*connected);
    }
    explicit LineClient(platform::LoopbackStream stream) : stream_(std::move(stream)) {}

    void send(std::string_view bytes) { EXPECT_TRUE(stream_.write_all(bytes)); }
    void end_sending() { stream_.shut_down_sending(); }

    // The next line without its line feed; nothing when none came in time
    // or the peer closed.
    std::optional<std::string> line(std::chrono::milliseconds wait = 3s) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (true) {
            if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            char buffer[4096];
            auto got = stream_.read_some(buffer, sizeof buffer, deadline);
            if (!got || *got == 0) return std::nullopt;
            pending_.append(buffer, *got);
        }
    }
    // True when the peer closed the connection within the wait.
    bool closed_by_peer(std::chrono::milliseconds wait = 3s) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        char buffer[256];
        while (true) {
            auto got = stream_.read_some(buffer, sizeof buffer, deadline);
            if (!got) return !got.error().timed_out;
            if (*got == 0) return true;
        }
    }
    // Everything until the peer closes.
    std::string all() {
        std::string bytes = std::exchange(pending_, std::string());
        char buffer[4096];
        while (true) {
            auto got = stream_.read_some(buffer, sizeof buffer, std::chrono::steady_clock::now() + 5s);
            if (!got || *got == 0) return bytes;
            bytes.append(buffer, *got);
        }
    }

private:
    platform::LoopbackStream stream_;
    std::string pending_;
};

// Takes what the listener received, waiting up to a few seconds for `count` lines.
std::vector<McpRequest> wait_for_requests(McpListener& listener, std::size_t count) {
    std::vector<McpRequest> taken;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (taken.size() < count && std::chrono::steady_clock::now() < deadline) {
        for (McpRequest& request : listener.take_requests()) taken.push_back(std::move(request));
        if (taken.size() < count) std::this_thread::sleep_for(5ms);
    }
    return taken;
}

TEST(ToolListener, TokenIsThirtyTwoUrlSafeCharacters) {
    auto listener = start_mcp_listener();
    ASSERT_TRUE(listener) << listener.error();
    const std::string& token = (*listener)->token();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_NE((*listener)->port(), 0);
    auto other = start_mcp_listener();
    ASSERT_TRUE(other);
    EXPECT_NE((*other)->token(), token);
}

TEST(ToolListener, ClosesConnectionsThatDontOpenWithTheToken) {
    McpListenerLimits limits;
    limits.token_wait = 300ms;
    auto listener = start_mcp_listener(limits);
    ASSERT_TRUE(listener);
    const std::string token = (*listener)->token();
    struct Case {
        std::string name;
        std::string first_bytes;
    };
    const Case cases[] = {
        {"a wrong token", "not-the-token\n{\"a\":1}\n"},
        {"a request as first line", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n"},
        {"the token inside a longer text", "x" + token + "\n{\"a\":1}\n"},
        {"silence", ""},
        {"the token without its line end, never finished", token},
        {"a first line longer than a token line may be", std::string(300, 'a') + token + "\n"},
    };
    for (const Case& c : cases) {
        LineClient client((*listener)->port());
        client.send(c.first_bytes);
        EXPECT_EQ(client.line(), kMcpTokenRefusedLine) << c.name;
        EXPECT_TRUE(client.closed_by_peer()) << c.name;
        EXPECT_TRUE((*listener)->take_requests().empty()) << c.name;
    }
}

TEST(ToolListener, AcceptsTheTokenWithBlanksOrCrlfAndPassesLinesUnchanged) {
    auto listener = start_mcp_listener();
    ASSERT_TRUE(listener);
    McpListener& tools = **listener;
    LineClient client(tools.port());
    client.send(" \t" + tools.token() + " \r\n{\"a\":1}\r\n\n   \r\n{\"b\":2}  \n");
    EXPECT_EQ(client.line(), kMcpTokenAcceptedLine);
    EXPECT_EQ(wait_for_requests(tools, 2),
              (std::vector<McpRequest>{{1, "{\"a\":1}"}, {1, "{\"b\":2}  "}}));
}

TEST(ToolListener, AnswersGoOnlyToTheirOwnConnection) {
    auto listener = start_mcp_listener();
    ASSERT_TRUE(listener);
    McpListener& tools = **listener;
    LineClient first(tools.port());
    first.send(tools.token() + "\n{\"from\":\"first\"}\n");
    ASSERT_EQ(wait_for_requests(tools, 1), (std::vector<McpRequest>{{1, "{\"from\":\"first\"}"}}));
    LineClient second(tools.port());
    second.send(tools.token() + "\n{\"from\":\"second\"}\n");
    ASSERT_EQ(wait_for_requests(tools, 1), (std::vector<McpRequest>{{2, "{\"from\":\"second\"}"}}));

    tools.send_to_mcp_client(2, "for the second");
    tools.send_to_mcp_client(1, "for the first");
    // A connection that never was gets nothing, and nobody else does either.
    tools.send_to_mcp_client(7, "for nobody");
    EXPECT_EQ(first.line(), kMcpTokenAcceptedLine);
    EXPECT_EQ(second.line(), kMcpTokenAcceptedLine);
    EXPECT_EQ(first.line(), "for the first");
    EXPECT_EQ(second.line(), "for the second");
    EXPECT_EQ(first.line(200ms), std::nullopt);
    EXPECT_EQ(second.line(200ms), std::nullopt);
}

TEST(ToolListener, AnswersAnOverlongLineWithAnErrorAndReadsOn) {
    McpListenerLimits limits;
    limits.max_line_bytes = 16;
    auto listener = start_mcp_listener(limits);
    ASSERT_TRUE(listener);
    McpListener& tools = **listener;
    LineClient client(tools.port());
    client.send(tools.token() + "\n" + std::string(40, 'x') + "\n{\"id\":2}\n");
    EXPECT_EQ(client.line(), kMcpTokenAcceptedLine);
    EXPECT_EQ(client.line(), "{\"error\":{\"code\":-32600,\"message\":\"Invalid request: a message line holds at most 16 "
                             "bytes\"},\"id\":null,\"jsonrpc\":\"2.0\"}");
    EXPECT_EQ(wait_for_requests(tools, 1), (std::vector<McpRequest>{{1, "{\"id\":2}"}}));
}

// A line of the limit's size is taken with a CRLF ending as with a line
// feed alone, though its carriage return comes in a read of its own; a
// longer one is refused.
TEST(ToolListener, TakesALineOfTheLimitsSizeEndingInCrlf) {
    McpListenerLimits limits;
    limits.max_line_bytes = 16;
    auto listener = start_mcp_listener(limits);
    ASSERT_TRUE(listener);
    McpListener& tools = **listener;
    LineClient client(tools.port());
    const std::string at_limit = "{\"id\":1,\"a\":\"x\"}";
    ASSERT_EQ(at_limit.size(), 16u);
    client.send(tools.token() + "\n" + at_limit + "\r\n");
    EXPECT_EQ(client.line(), kMcpTokenAcceptedLine);
    EXPECT_EQ(wait_for_requests(tools, 1), (std::vector<McpRequest>{{1, at_limit}}));
    client.send(at_limit + "\r");
    std::this_thread::sleep_for(100ms);
    client.send("\n");
    EXPECT_EQ(wait_for_requests(tools, 1), (std::vector<McpRequest>{{1, at_limit}}));
    client.send(" " + at_limit + "\r\n{\"id\":2}\r\n");
    EXPECT_EQ(client.line(), "{\"error\":{\"code\":-32600,\"message\":\"Invalid request: a message line holds at most 16 "
                             "bytes\"},\"id\":null,\"jsonrpc\":\"2.0\"}");
    EXPECT_EQ(wait_for_requests(tools, 1), (std::vector<McpRequest>{{1, "{\"id\":2}"}}));
}

// An idle window sleeps until woken: a tool call wakes it once the listener
// holds the line, so the call is answered without waiting for input.
TEST(ToolListener, ARequestWakesTheWindowOnceItCanBeTaken) {
    auto listener = start_mcp_listener();
    ASSERT_TRUE(listener);
    McpListener& tools = **listener;
    LineClient client(tools.port());
    std::vector<McpRequest> taken;
    {
        test::UiWakeLooks looks([&] {
            for (McpRequest& request : tools.take_requests()) taken.push_back(std::move(request));
            return !taken.empty();
        });
        client.send(tools.token() + "\n{\"a\":1}\n");
        EXPECT_TRUE(looks.wait_until_found());
    }
    EXPECT_EQ(taken, (std::vector<McpRequest>{{1, "{\"a\":1}"}}));
}

// A connection that says its input ended stays open for its answers until
// the window ends it, as long as the agent's side keeps it open; one that
// ends from the agent's side, without a word or after it, has gone, and
// what follows the word is no request.
TEST(ToolListener, AConnectionWhoseInputEndedStaysOpenForItsAnswers) {
    auto listener = start_mcp_listener();
    ASSERT_TRUE(listener);
    McpListener& tools = **listener;
    const std::string ended = std::string(kMcpInputEndedLine) + "\r\n";
    struct Case {
        std::string name;
        std::string lines;
        bool ends_its_side;
        std::vector<std::string> delivered;
        bool input_ended;
        bool closed;
    };
    const Case cases[] = {
        {"said its end", "{\"a\":1}\n" + ended, false, {"{\"a\":1}"}, true, false},
        {"said its end and sent more", ended + "{\"b\":2}\n", false, {}, true, false},
        {"ended without a word", "{\"a\":1}\n", true, {"{\"a\":1}"}, false, true},
        {"said its end and then ended its side", "{\"a\":1}\n" + ended, true, {"{\"a\":1}"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t id = tools.next_connection_id();
        LineClient client(tools.port());
        client.send(tools.token() + "\n" + c.lines);
        if (c.ends_its_side) client.end_sending();
        EXPECT_EQ(client.line(), kMcpTokenAcceptedLine);
        std::vector<std::string> lines;
        for (McpRequest& request : wait_for_requests(tools, c.delivered.size())) lines.push_back(request.line);
        EXPECT_EQ(lines, c.delivered);
        std::vector<std::uint64_t> input_ended;
        std::vector<std::uint64_t> closed;
        const std::vector<std::uint64_t> none;
        const std::vector<std::uint64_t> this_one{id};
        for (int i = 0;
             i < 1000 && (input_ended != (c.input_ended ? this_one : none) || closed != (c.closed ? this_one : none));
             ++i) {
            for (const std::uint64_t taken : tools.take_input_ended_connections()) input_ended.push_back(taken);
            for (const std::uint64_t taken : tools.take_closed_connections()) closed.push_back(taken);
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(input_ended, c.input_ended ? this_one : none);
        EXPECT_EQ(closed, c.closed ? this_one : none);
        tools.send_to_mcp_client(id, "the answer");
        if (!c.closed) {
            EXPECT_EQ(client.line(), "the answer");
            EXPECT_EQ(client.line(200ms), std::nullopt);
            tools.end_connection(id);
            // Its reader ends with it, and says so as for any connection.
            for (int i = 0; i < 1000 && closed.empty(); ++i) {
                closed = tools.take_closed_connections();
                std::this_thread::sleep_for(5ms);
            }
            EXPECT_EQ(closed, this_one);
        } else {
            EXPECT_EQ(client.line(), std::nullopt);
        }
        EXPECT_TRUE(client.closed_by_peer());
        EXPECT_TRUE(wait_for_requests(tools, 1).empty());
    }
}

// The Agent panel's own agent proves itself with a token of its own; the
// window's token, given in Settings, says nothing of who connects with it.
TEST(ToolListener, TellsThePanelsAgentByItsOwnToken) {
    auto listener = start_mcp_listener();
    ASSERT_TRUE(listener);
    McpListener& tools = **listener;
    EXPECT_NE(tools.panel_token(), tools.token());
    EXPECT_EQ(tools.panel_token().size(), 32u);
    struct Case {
        std::string token;
        bool panel;
    };
    for (const Case& c : {Case{tools.token(), false}, Case{" " + tools.panel_token() + "\r", true}}) {
        const std::uint64_t id = tools.next_connection_id();
        LineClient client(tools.port());
        client.send(c.token + "\n{\"a\":1}\n");
        EXPECT_EQ(client.line(), kMcpTokenAcceptedLine);
        EXPECT_EQ(wait_for_requests(tools, 1), (std::vector<McpRequest>{{id, "{\"a\":1}"}}));
        EXPECT_EQ(tools.from_agent_panel(id), c.panel) << c.token;
    }
}

TEST(ToolListener, DroppingItShutsEveryConnectionDown) {
    auto listener = start_mcp_listener();
    ASSERT_TRUE(listener);
    LineClient serving((*listener)->port());
    serving.send((*listener)->token() + "\n{\"a\":1}\n");
    ASSERT_EQ(wait_for_requests(**listener, 1).size(), 1u);
    LineClient waiting_for_token((*listener)->port());
    std::this_thread::sleep_for(50ms);
    const auto started = std::chrono::steady_clock::now();
    listener->reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_TRUE(serving.closed_by_peer());
    EXPECT_TRUE(waiting_for_token.closed_by_peer());
}

// SKV_BINARY_DIR when CTest gives it; else the build folder above this test
// program's own folder.
std::string skv_program() {
    if (const char* binary_dir = std::getenv("SKV_BINARY_DIR"); binary_dir != nullptr && *binary_dir != '\0') {
        return std::string(binary_dir) + "/bin/skv-app";
    }
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "skv-app").string();
}

// `skv-app --mcp-connect <port>` with the token in its environment.
class RelayChild {
public:
    // Without a token, SKV_MCP_TOKEN is left out of the relay's environment.
    RelayChild(std::uint16_t port, std::optional<std::string> token, bool input_closed = false) {
        platform::PipedChildStart start;
        start.program = skv_program();
        start.args = {"--mcp-connect", std::to_string(port)};
        if (token) start.env = {{"SKV_MCP_TOKEN", std::move(*token)}};
        start.stdin_from_null = input_closed;
        auto started = platform::start_piped_child(start);
        EXPECT_TRUE(started) << started.error();
        if (!started) return;
        child_ = std::move(*started);
        stdout_fd_ = child_->take_stdout_fd();
        stderr_fd_ = child_->take_stderr_fd();
    }
    ~RelayChild() {
        if (stdout_fd_ >= 0) ::close(stdout_fd_);
        if (stderr_fd_ >= 0) ::close(stderr_fd_);
    }

    void write(std::string_view bytes) { EXPECT_TRUE(child_->write_stdin(bytes)); }
    // For a relay that may already have ended: its closed input is then no fault.
    void write_if_running(std::string_view bytes) { (void)child_->write_stdin(bytes); }
    void close_input() { child_->close_stdin(); }
    // Ends it at once, as an agent's time-out or the user does.
    void kill() { child_->kill(); }
    // Standard output until a line feed, or what came within the wait.
    std::string output_line(std::chrono::milliseconds wait = 5s) { return read_until(stdout_fd_, wait, true); }
    std::string error_text() { return read_until(stderr_fd_, 5s, false); }
    platform::PipedChild::State state(int& code, std::string& error) { return child_->poll_exit(code, error); }
    // The exit code once it ended within a few seconds; nothing otherwise.
    std::optional<int> exit_code() {
        for (int i = 0; i < 500; ++i) {
            int code = -1;
            std::string error;
            if (child_->poll_exit(code, error) == platform::PipedChild::State::Exited) return code;
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }

private:
    // A line that has begun is read to its end, however long the wait was.
    static std::string read_until(int fd, std::chrono::milliseconds wait, bool one_line) {
        std::string bytes;
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd watched{fd, POLLIN, 0};
            if (::poll(&watched, 1, 20) <= 0) continue;
            char c = 0;
            if (::read(fd, &c, 1) != 1) break;
            if (bytes.empty()) deadline = std::max(deadline, std::chrono::steady_clock::now() + 5s);
            bytes.push_back(c);
            if (one_line && c == '\n') break;
        }
        return bytes;
    }

    std::unique_ptr<platform::PipedChild> child_;
    int stdout_fd_ = -1;
    int stderr_fd_ = -1;
};

TEST(McpRelay, CopiesLinesBothWaysWithLineFeedEndings) {
    auto window = platform::LoopbackListener::open();
    ASSERT_TRUE(window);
    RelayChild relay(window->port(), "the token");
    auto accepted = window->accept();
    ASSERT_TRUE(accepted);
    LineClient connection(std::move(*accepted));
    EXPECT_EQ(connection.line(), "the token");
    connection.send(std::string(kMcpTokenAcceptedLine) + "\n");
    relay.write("{\"a\":1}\r\n\nlast\rline\n");
    EXPECT_EQ(connection.line(), "{\"a\":1}");
    EXPECT_EQ(connection.line(), "");
    // A carriage return without a line feed after it stays.
    EXPECT_EQ(connection.line(), "last\rline");
    connection.send("x\r\ny\n");
    EXPECT_EQ(relay.output_line(), "x\n");
    EXPECT_EQ(relay.output_line(), "y\n");
    relay.close_input();
    EXPECT_EQ(connection.line(), kMcpInputEndedLine);
    connection = LineClient(platform::LoopbackStream());
    EXPECT_EQ(relay.exit_code(), 0);
}

// The window's first line may come in the same packet as the token's
// answer; it goes out at once, not when the window sends again.
TEST(McpRelay, ALineThatCameWithTheTokensAnswerGoesOutAtOnce) {
    auto window = platform::LoopbackListener::open();
    ASSERT_TRUE(window);
    RelayChild relay(window->port(), "the token");
    auto accepted = window->accept();
    ASSERT_TRUE(accepted);
    LineClient connection(std::move(*accepted));
    EXPECT_EQ(connection.line(), "the token");
    connection.send(std::string(kMcpTokenAcceptedLine) + "\n{\"jsonrpc\":\"2.0\",\"method\":\"notifications/x\"}\r\n");
    // The connection stays open and quiet: only a relay that splits what it
    // already holds shows the line.
    EXPECT_EQ(relay.output_line(30s), "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/x\"}\n");
    relay.close_input();
    EXPECT_EQ(connection.line(), kMcpInputEndedLine);
    connection = LineClient(platform::LoopbackStream());
    EXPECT_EQ(relay.exit_code(), 0);
}

// Lines still held when the window closes, an unfinished last one among
// them, end as every line does: without a carriage return, in one line feed.
TEST(McpRelay, LinesHeldWhenTheWindowClosesEndInOneLineFeed) {
    auto window = platform::LoopbackListener::open();
    ASSERT_TRUE(window);
    RelayChild relay(window->port(), "the token");
    {
        auto accepted = window->accept();
        ASSERT_TRUE(accepted);
        LineClient connection(std::move(*accepted));
        EXPECT_EQ(connection.line(), "the token");
        connection.send(std::string(kMcpTokenAcceptedLine) +
                        "\n{\"jsonrpc\":\"2.0\",\"method\":\"notifications/x\"}\r\n{\"last\":1}\r");
    }
    EXPECT_EQ(relay.output_line(30s), "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/x\"}\n");
    EXPECT_EQ(relay.output_line(30s), "{\"last\":1}\n");
    EXPECT_EQ(relay.output_line(200ms), "");
    // The window ended the connection before the relay's input ended.
    EXPECT_EQ(relay.exit_code(), 1);
}

// At the end of its input the relay says so and goes on listening: a window
// that answers late, after the input ended, still has its answers (a last
// one without its line feed too) reach the output, and the relay ends once
// the window ends the connection. Its side stays open meanwhile, so that
// its end would tell the window that it has gone.
TEST(McpRelay, AnswersAfterTheEndOfTheInputStillReachTheOutput) {
    auto window = platform::LoopbackListener::open();
    ASSERT_TRUE(window);
    RelayChild relay(window->port(), "the token");
    auto accepted = window->accept();
    ASSERT_TRUE(accepted);
    LineClient connection(std::move(*accepted));
    EXPECT_EQ(connection.line(), "the token");
    connection.send(std::string(kMcpTokenAcceptedLine) + "\n");
    relay.write("{\"id\":1}\n{\"id\":2}\r\n{\"id\":3}");
    relay.close_input();
    EXPECT_EQ(connection.line(), "{\"id\":1}");
    EXPECT_EQ(connection.line(), "{\"id\":2}");
    EXPECT_EQ(connection.line(), "{\"id\":3}");
    EXPECT_EQ(connection.line(), kMcpInputEndedLine);
    EXPECT_FALSE(connection.closed_by_peer(300ms));
    connection.send("{\"answer\":1}\n{\"answer\":2}\r\n");
    std::this_thread::sleep_for(100ms);
    connection.send("{\"answer\":3}");
    EXPECT_EQ(relay.output_line(), "{\"answer\":1}\n");
    EXPECT_EQ(relay.output_line(), "{\"answer\":2}\n");
    // The relay waits for the window as long as it keeps the connection.
    EXPECT_EQ(relay.output_line(200ms), "");
    connection = LineClient(platform::LoopbackStream());
    EXPECT_EQ(relay.output_line(), "{\"answer\":3}\n");
    EXPECT_EQ(relay.exit_code(), 0);
    EXPECT_EQ(relay.error_text(), "");
}

// A window that ends the connection ends the relay at once, though the
// agent keeps its input open, whether a request waits or none does: the
// agent sees its tools go instead of waiting for answers that can't come.
TEST(McpRelay, EndsAtOnceWhenTheWindowEndsTheConnection) {
    struct Case {
        std::string name;
        std::string sent;
    };
    const Case cases[] = {{"idle", ""}, {"a request waiting", "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"ping\"}\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = platform::LoopbackListener::open();
        ASSERT_TRUE(window);
        RelayChild relay(window->port(), "the token");
        {
            auto accepted = window->accept();
            ASSERT_TRUE(accepted);
            LineClient connection(std::move(*accepted));
            EXPECT_EQ(connection.line(), "the token");
            connection.send(std::string(kMcpTokenAcceptedLine) + "\n");
            if (!c.sent.empty()) {
                relay.write(c.sent);
                EXPECT_EQ(connection.line(), c.sent.substr(0, c.sent.size() - 1));
            }
        }
        EXPECT_EQ(relay.exit_code(), 1);
        EXPECT_EQ(relay.error_text(),
                  fmt::format("Error: The relay ended because the SKV window on port {} closed the connection: the "
                              "window quit or closed its tool listener, and what it hadn't answered gets no answer. "
                              "The window's Settings tab (Coding agents, This window) opens the listener again and "
                              "gives the command with its port and token\n",
                              window->port()));
        EXPECT_EQ(relay.output_line(200ms), "");
    }
}

// A window that ends the connection after the relay's input ended, with a
// request it never answered, has dropped it: the relay fails and names the
// requests, so that a script reading its status doesn't read success. One
// that answered every request it could (a cancelled one, a notification and
// a refused id take none under their own id) ends normally.
TEST(McpRelay, FailsAndNamesTheRequestsAWindowEndedWithoutAnswering) {
    struct Case {
        std::string name;
        std::vector<std::string> sent;
        // The ids the window answers before it ends the connection.
        std::vector<std::string> answered;
        // What the relay says after "closed the connection with "; empty for a normal end.
        std::string said;
    };
    const auto call = [](std::string_view id) {
        return fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"run_lua","arguments":{{"code":"return 1"}}}}}})",
                           id);
    };
    const auto ping = [](std::string_view id) {
        return fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"ping"}})", id);
    };
    const std::string tail = "the window quit or closed its tool listener before it answered ";
    const Case cases[] = {
        {"one waits", {call("7"), ping("8")}, {"8"}, "1 request unanswered (id 7): " + tail + "it"},
        {"two wait", {call("7"), ping("\"a\""), ping("9")}, {"9"}, "2 requests unanswered (ids 7, \"a\"): " + tail + "them"},
        {"every one answered", {call("7"), ping("8")}, {"8", "7"}, ""},
        {"a cancelled one",
         {call("7"), R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":7}})"},
         {},
         ""},
        {"a notification and a refused id",
         {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", ping("1e2"), ping("true"), ping("null")},
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = platform::LoopbackListener::open();
        ASSERT_TRUE(window);
        RelayChild relay(window->port(), "the token");
        {
            auto accepted = window->accept();
            ASSERT_TRUE(accepted);
            LineClient connection(std::move(*accepted));
            EXPECT_EQ(connection.line(), "the token");
            connection.send(std::string(kMcpTokenAcceptedLine) + "\n");
            for (const std::string& line : c.sent) {
                relay.write(line + "\n");
                EXPECT_EQ(connection.line(), line);
            }
            for (const std::string& id : c.answered) {
                const std::string answer = fmt::format(R"({{"id":{},"jsonrpc":"2.0","result":{{}}}})", id);
                connection.send(answer + "\r\n");
                EXPECT_EQ(relay.output_line(), answer + "\n");
            }
            relay.close_input();
            EXPECT_EQ(connection.line(), kMcpInputEndedLine);
        }
        if (c.said.empty()) {
            EXPECT_EQ(relay.exit_code(), 0);
            EXPECT_EQ(relay.error_text(), "");
        } else {
            EXPECT_EQ(relay.exit_code(), 1);
            EXPECT_EQ(relay.error_text(), fmt::format("Error: The SKV window on port {} closed the connection with {}\n",
                                                      window->port(), c.said));
        }
    }
}

// The relay's own end-of-input line is no message of its agent: an agent's
// line that reads the same is answered as the window answers any line that
// is no JSON, and the requests after it reach the window.
TEST(McpRelay, RefusesALineThatReadsAsItsOwnEndOfInput) {
    auto window = platform::LoopbackListener::open();
    ASSERT_TRUE(window);
    RelayChild relay(window->port(), "the token");
    auto accepted = window->accept();
    ASSERT_TRUE(accepted);
    LineClient connection(std::move(*accepted));
    EXPECT_EQ(connection.line(), "the token");
    connection.send(std::string(kMcpTokenAcceptedLine) + "\n");
    const std::string ping = R"({"jsonrpc":"2.0","id":2,"method":"ping"})";
    relay.write(std::string(kMcpInputEndedLine) + "\r\n" + ping + "\n");
    EXPECT_EQ(relay.output_line(),
              R"({"error":{"code":-32700,"message":"Parse error: expected value at line 1 column 1"},"id":null,)"
              R"("jsonrpc":"2.0"})"
              "\n");
    EXPECT_EQ(connection.line(), ping);
    connection.send("{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    EXPECT_EQ(relay.output_line(), "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    relay.close_input();
    EXPECT_EQ(connection.line(), kMcpInputEndedLine);
    connection = LineClient(platform::LoopbackStream());
    EXPECT_EQ(relay.exit_code(), 0);
    EXPECT_EQ(relay.error_text(), "");
}

// Without SKV_MCP_TOKEN the relay says where the command with its token is.
TEST(McpRelay, WithoutATokenSaysWhereTheCommandWithItIs) {
    auto window = platform::LoopbackListener::open();
    ASSERT_TRUE(window);
    RelayChild relay(window->port(), std::nullopt);
    EXPECT_EQ(relay.exit_code(), 1);
    EXPECT_EQ(relay.error_text(),
              "Error: --mcp-connect needs SKV_MCP_TOKEN: the window's Settings tab (Coding agents, This window) opens "
              "its tool listener and gives the command with its port and the token to set SKV_MCP_TOKEN to\n");
}

TEST(McpRelay, ALineReachesTheWindowsListenerAsItsFirstConnection) {
    auto listener = start_mcp_listener();
    ASSERT_TRUE(listener) << listener.error();
    McpListener& tools = **listener;
    RelayChild relay(tools.port(), tools.token());
    relay.write("{\"a\":1}\r\n");
    EXPECT_EQ(wait_for_requests(tools, 1), (std::vector<McpRequest>{{1, "{\"a\":1}"}}));
    tools.send_to_mcp_client(1, "x");
    EXPECT_EQ(relay.output_line(), "x\n");
    relay.close_input();
    // The relay waits for the window to end the connection.
    std::vector<std::uint64_t> ended;
    for (int i = 0; i < 500 && ended.empty(); ++i) {
        ended = tools.take_input_ended_connections();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(ended, std::vector<std::uint64_t>{1});
    tools.end_connection(1);
    EXPECT_EQ(relay.exit_code(), 0);
}

TEST(McpRelay, SendsTheTokenLineEvenWhenInputIsClosedAtOnce) {
    struct Case {
        std::string token;
    };
    for (const Case& c : {Case{"abc"}, Case{""}}) {
        auto window = platform::LoopbackListener::open();
        ASSERT_TRUE(window);
        RelayChild relay(window->port(), c.token, true);
        {
            auto accepted = window->accept();
            ASSERT_TRUE(accepted);
            LineClient connection(std::move(*accepted));
            EXPECT_EQ(connection.line(), c.token);
            connection.send(std::string(kMcpTokenAcceptedLine) + "\n");
            EXPECT_EQ(connection.line(), kMcpInputEndedLine);
            EXPECT_EQ(connection.line(200ms), std::nullopt);
        }
        EXPECT_EQ(relay.exit_code(), 0);
    }
}

// A window that ends the connection as soon as it reads the relay's last
// line ends the relay normally, however the relay's two threads see the
// line go out and the connection end: status 0 and no word on standard
// error, every time. Relays run a few at once, so that their threads
// interleave as they do on a busy machine.
TEST(McpRelay, AWindowThatEndsTheConnectionAtTheInputsEndIsANormalEnd) {
    auto window = platform::LoopbackListener::open();
    ASSERT_TRUE(window);
    constexpr int kAtOnce = 8;
    const auto until = std::chrono::steady_clock::now() + 20s;
    int runs = 0;
    while (runs < 400 && std::chrono::steady_clock::now() < until) {
        std::vector<std::unique_ptr<RelayChild>> relays;
        for (int i = 0; i < kAtOnce; ++i)
            relays.push_back(std::make_unique<RelayChild>(window->port(), "the token", true));
        std::vector<std::thread> windows;
        for (int i = 0; i < kAtOnce; ++i) {
            auto accepted = window->accept();
            if (!accepted) {
                ADD_FAILURE() << accepted.error();
                break;
            }
            windows.emplace_back([stream = std::move(*accepted)]() mutable {
                LineClient connection(std::move(stream));
                EXPECT_EQ(connection.line(), "the token");
                connection.send(std::string(kMcpTokenAcceptedLine) + "\n");
                EXPECT_EQ(connection.line(), kMcpInputEndedLine);
            });
        }
        for (std::thread& ended : windows) ended.join();
        for (std::unique_ptr<RelayChild>& relay : relays) {
            ASSERT_EQ(relay->exit_code(), 0) << "run " << runs << ": " << relay->error_text();
            ASSERT_EQ(relay->error_text(), "") << "run " << runs;
            ++runs;
        }
    }
    EXPECT_GT(runs, 0);
}

// A relay whose token the window refuses ends at once and says so, though
// the agent keeps its input open; it relays nothing.
TEST(McpRelay, EndsAtOnceWhenTheWindowRefusesTheToken) {
    auto listener = start_mcp_listener();
    ASSERT_TRUE(listener) << listener.error();
    McpListener& tools = **listener;
    struct Case {
        std::string token;
        std::string said;
    };
    const Case cases[] = {{"not-the-token", ""}, {"", " (it is empty)"}};
    for (const Case& c : cases) {
        RelayChild relay(tools.port(), c.token);
        // A refused token ends the relay at once, often before this line is written.
        relay.write_if_running("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n");
        EXPECT_EQ(relay.exit_code(), 1) << c.token;
        EXPECT_EQ(relay.error_text(),
                  fmt::format("Error: The SKV window on port {} refused the token in SKV_MCP_TOKEN{}: copy the command "
                              "from the window's Settings (Coding agents, This window) again, as the window's token "
                              "changes whenever its listener opens\n",
                              tools.port(), c.said));
        EXPECT_EQ(relay.output_line(200ms), "");
    }
    EXPECT_TRUE(tools.take_requests().empty());
}

TEST(McpRelay, FailsBeforeRelayingWhenNothingListens) {
    std::uint16_t port = 0;
    {
        auto window = platform::LoopbackListener::open();
        ASSERT_TRUE(window);
        port = window->port();
    }
    RelayChild relay(port, "token");
    EXPECT_EQ(relay.exit_code(), 1);
    // The system's words, then whose listener the port should have been and
    // where the right command is.
    EXPECT_EQ(relay.error_text(),
              fmt::format("Error: Connection refused. No SKV window listens on port {}: the window's Settings tab "
                          "(Coding agents, This window) opens its tool listener and gives the command with its port "
                          "and token\n",
                          port));
}

class FakeWindowShell : public WindowShell {
public:
    double time = 0.0;
    bool repainted = false;
    std::optional<double> repaint_after;

    double input_time() const override { return time; }
    double predicted_frame_interval() const override { return 0.016; }
    void request_repaint() override { repainted = true; }
    void request_repaint_after(double seconds) override {
        repaint_after = repaint_after ? std::min(*repaint_after, seconds) : seconds;
    }
    void set_zoom_factor(float) override {}
    void request_close() override {}
};

// A window's App on a small workspace addon with a test, its panels, and
// its tool listener opened through the App.
class AgentRequests : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(dir_ / "ws" / "Demo" / "Demo.toc", "## Interface: 110200\nCore.lua\n");
        write_file(dir_ / "ws" / "Demo" / "Core.lua", "DemoLoaded = true\n");
        write_file(dir_ / "ws" / "Demo" / "skv_tests" / "demo_test.lua",
                   "C_SKV.RegisterTest('loads', function() assert(DemoLoaded) end)\n");
        app_ = new_app_state(dir_ / "data", std::nullopt, (dir_ / "ws" / "Demo").string());
        app_->run_mode.windowed = true;
        app_->run_mode.loads_stepped_by_caller = true;
        app_->prefs.setup_complete = true;
        panels_ = make_window_panels(*app_);
        auto address = open_tool_listener(*app_, panels_.window());
        ASSERT_TRUE(address) << address.error();
        address_ = *address;
        finish_load();
    }

    void frame() {
        shell_.repainted = false;
        shell_.repaint_after.reset();
        HeadlessGui::begin_frame();
        update(*app_, panels_, shell_);
        HeadlessGui::end_frame();
    }
    void finish_load() {
        for (int i = 0; i < 500 && app_->load->job; ++i) {
            shell_.time += 0.05;
            frame();
        }
        ASSERT_FALSE(app_->load->job);
    }
    // A client that passed the token.
    std::unique_ptr<LineClient> connect() {
        auto client = std::make_unique<LineClient>(address_.port);
        client->send(address_.token + "\n");
        EXPECT_EQ(client->line(), kMcpTokenAcceptedLine);
        return client;
    }
    // A client that passed the Agent panel's own token, as the panel's agent does.
    std::unique_ptr<LineClient> connect_as_panel_agent() {
        auto client = std::make_unique<LineClient>(address_.port);
        client->send(address_.panel_token + "\n");
        EXPECT_EQ(client->line(), kMcpTokenAcceptedLine);
        return client;
    }
    // Allows the tool for the window's workspace, as "Allow for this
    // workspace" does: for every agent that reaches the tools.
    void allow_in_workspace(const std::string& tool) {
        // The frame tells the agent state the window's workspace.
        frame();
        const std::optional<std::string> workspace =
            approval_workspace_key(*app_->agent, std::numeric_limits<std::uint64_t>::max());
        ASSERT_TRUE(workspace);
        app_->agent->workspace_approvals[*workspace].insert(tool);
    }
    // Draws frames until the condition holds, for up to about ten seconds.
    template <typename Condition>
    bool frames_until(Condition condition) {
        for (int i = 0; i < 500; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(20ms);
            frame();
        }
        return condition();
    }
    // Lets the listener's threads hand over what the clients sent.
    static void settle() { std::this_thread::sleep_for(300ms); }

    std::vector<std::string> dev_log_texts() const {
        std::vector<std::string> texts;
        for (const auto& entry : app_->dev_log.entries) texts.push_back(entry.text);
        return texts;
    }

    TempDir dir_;
    HeadlessGui gui_;
    FakeWindowShell shell_;
    std::unique_ptr<App> app_;
    PanelRegistry panels_;
    ToolListenerAddress address_;
};

JsonValue parsed(const std::optional<std::string>& line) {
    EXPECT_TRUE(line.has_value());
    if (!line) return JsonValue();
    auto value = parse_json_text(*line);
    EXPECT_TRUE(value) << *line;
    return value ? *value : JsonValue();
}

const JsonValue* member(const JsonValue& value, std::string_view key) {
    return value.is_object() ? value.as_object().find(key) : nullptr;
}

// The member, or null when there is none.
const JsonValue& at(const JsonValue& value, std::string_view key) {
    static const JsonValue kNone;
    const JsonValue* found = member(value, key);
    return found != nullptr ? *found : kNone;
}

std::string result_text(const JsonValue& answer) {
    const JsonValue* result = member(answer, "result");
    const JsonValue* content = result ? member(*result, "content") : nullptr;
    if (content == nullptr || !content->is_array() || content->as_array().empty()) return "";
    const JsonValue* text = member(content->as_array().back(), "text");
    return text && text->is_string() ? text->as_string() : "";
}

bool is_tool_error(const JsonValue& answer) {
    const JsonValue* result = member(answer, "result");
    const JsonValue* flag = result ? member(*result, "isError") : nullptr;
    return flag && flag->is_bool() && flag->as_bool();
}

std::string run_lua_line(int id, const std::string& code) {
    return "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) +
           ",\"method\":\"tools/call\",\"params\":{\"name\":\"run_lua\",\"arguments\":{\"code\":\"" + code + "\"}}}\n";
}

TEST_F(AgentRequests, RelayedRequestIsAnsweredByTheFrameLoop) {
    RelayChild relay(address_.port, address_.token);
    relay.write("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/list\"}\r\n");
    std::string answer;
    for (int i = 0; i < 100 && answer.empty(); ++i) {
        frame();
        answer = relay.output_line(50ms);
    }
    ASSERT_TRUE(answer.ends_with('\n'));
    const JsonValue list = parsed(answer.substr(0, answer.size() - 1));
    const JsonValue* result = member(list, "result");
    ASSERT_TRUE(result != nullptr);
    const JsonValue* tools = member(*result, "tools");
    ASSERT_TRUE(tools && tools->is_array());
    EXPECT_EQ(tools->as_array().size(), 23u);
    // While the listener is open, an idle window still looks for lines.
    ASSERT_TRUE(shell_.repaint_after.has_value());
    EXPECT_LE(*shell_.repaint_after, 0.1);
    relay.close_input();
    // The window ends the connection in a frame after the relay's input ended.
    int code = -1;
    std::string error;
    for (int i = 0; i < 250 && relay.state(code, error) == platform::PipedChild::State::Running; ++i) {
        std::this_thread::sleep_for(20ms);
        frame();
    }
    EXPECT_EQ(relay.exit_code(), 0);
}

// An agent that pipes its requests and ends its input at once gets every
// answer before its relay ends, a request that waits for the user's
// approval included: the window ends the connection once nothing it asked
// for waits, and the relay then ends too.
TEST_F(AgentRequests, PipedRequestsAreAllAnsweredBeforeTheRelayEnds) {
    RelayChild relay(address_.port, address_.token);
    relay.write("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{\"protocolVersion\":"
                "\"2025-06-18\",\"capabilities\":{},\"clientInfo\":{\"name\":\"t\",\"version\":\"1\"}}}\n"
                "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/list\"}\n" +
                run_lua_line(3, "return 40 + 2"));
    relay.close_input();
    std::vector<std::string> ids;
    const auto take_answers = [&] {
        for (std::string line = relay.output_line(20ms); !line.empty(); line = relay.output_line(20ms)) {
            ids.push_back(compact_json_text(at(parsed(line.substr(0, line.size() - 1)), "id")));
        }
    };
    for (int i = 0; i < 250 && (ids.size() < 2 || app_->agent->pending_prompts.empty()); ++i) {
        frame();
        take_answers();
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2"}));
    // The run_lua call waits for the user, and the relay with it.
    ASSERT_EQ(app_->agent->pending_prompts.size(), 1u);
    for (int i = 0; i < 10; ++i) frame();
    int code = -1;
    std::string error;
    ASSERT_EQ(relay.state(code, error), platform::PipedChild::State::Running);
    answer_permission_prompt(*app_->agent, app_->agent->pending_prompts.at(0).number, PromptChoice::AllowOnce);
    for (int i = 0; i < 250 && ids.size() < 3; ++i) {
        frame();
        take_answers();
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3"}));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(relay.exit_code(), 0);
    EXPECT_EQ(relay.error_text(), "");
}

TEST_F(AgentRequests, AnswersTwoConnectionsInArrivalOrder) {
    allow_in_workspace("run_lua");
    auto first = connect();
    auto second = connect();
    first->send(run_lua_line(1, "order = (order or '') .. 'a'; return order"));
    settle();
    second->send(run_lua_line(1, "order = (order or '') .. 'b'; return order"));
    settle();
    frame();
    const std::string a = result_text(parsed(first->line(100ms)));
    // Should the machine be slow to hand the second line over, it is
    // answered by a later frame: the order is the same.
    std::optional<std::string> later = second->line(100ms);
    for (int i = 0; i < 50 && !later; ++i) {
        frame();
        later = second->line(100ms);
    }
    const std::string b = result_text(parsed(later));
    // The values are JSON text inside the answer's JSON text.
    EXPECT_NE(a.find(R"("\"a\"")"), std::string::npos) << a;
    EXPECT_NE(b.find(R"("\"ab\"")"), std::string::npos) << b;
}

TEST_F(AgentRequests, CancellationRemovesAQueuedRequestOfItsOwnConnectionOnly) {
    allow_in_workspace("run_lua");
    auto first = connect();
    auto second = connect();
    first->send(run_lua_line(5, "cancelled_ran = true") +
                "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/cancelled\",\"params\":{\"requestId\":5}}\n");
    second->send(run_lua_line(5, "other_ran = true"));
    // A cancellation from another connection changes nothing.
    second->send("{\"jsonrpc\":\"2.0\",\"method\":\"notifications/cancelled\",\"params\":{\"requestId\":6}}\n");
    first->send("{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"ping\"}\n");
    settle();
    frame();
    EXPECT_EQ(first->line(200ms), "{\"id\":7,\"jsonrpc\":\"2.0\",\"result\":{}}");
    EXPECT_FALSE(is_tool_error(parsed(second->line(100ms))));
    const auto ran = run_lua_line(8, "return tostring(cancelled_ran) .. tostring(other_ran)");
    first->send(ran);
    settle();
    frame();
    EXPECT_NE(result_text(parsed(first->line(200ms))).find("nil" "true"), std::string::npos);
}

TEST_F(AgentRequests, PlanOnlyRefusesStateChangesWhileReadsRun) {
    app_->agent->mode = AgentMode::PlanOnly;
    auto client = connect();
    client->send(run_lua_line(1, "return 1"));
    client->send("{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"frame_info\","
                 "\"arguments\":{\"name\":\"UIParent\"}}}\n");
    settle();
    frame();
    const JsonValue refused = parsed(client->line(200ms));
    EXPECT_TRUE(is_tool_error(refused));
    EXPECT_EQ(result_text(refused),
              "The user has SKV's Agent panel in Plan only mode, so SKV's tools that change its state don't run: say "
              "what you would run and why.");
    const JsonValue read = parsed(client->line(200ms));
    EXPECT_EQ(at(read, "id"), JsonValue(std::uint64_t{2}));
    EXPECT_FALSE(is_tool_error(read));
    ASSERT_FALSE(app_->agent->transcript.empty());
}

TEST_F(AgentRequests, NothingIsReadWhileTheInstallMounts) {
    auto [sender, receiver] = make_channel<MountedInstall>();
    app_->install.mount_job = MountJob{std::move(receiver), std::make_shared<MountStage>()};
    auto client = connect();
    client->send("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n");
    settle();
    frame();
    EXPECT_EQ(client->line(200ms), std::nullopt);
    app_->install.mount_job.reset();
    frame();
    EXPECT_EQ(client->line(200ms), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}");
}

// A card that waits for the user goes when the agent that asked for it
// disconnects: allowing it later must not run code for nobody.
TEST_F(AgentRequests, ACardGoesWithTheConnectionThatAskedForIt) {
    auto leaving = connect();
    leaving->send(run_lua_line(1, "orphan_ran = true"));
    auto staying = connect();
    staying->send(run_lua_line(1, "return 1"));
    for (int i = 0; i < 200 && app_->agent->pending_prompts.size() < 2; ++i) {
        std::this_thread::sleep_for(20ms);
        frame();
    }
    ASSERT_EQ(app_->agent->pending_prompts.size(), 2u);
    const auto asks = [](const PermissionPrompt& prompt, std::string_view code) {
        return prompt.detail.find(code) != std::string::npos;
    };
    const PermissionPrompt& first = app_->agent->pending_prompts.at(0);
    const std::uint64_t orphan =
        asks(first, "orphan_ran") ? first.number : app_->agent->pending_prompts.at(1).number;
    leaving.reset();
    for (int i = 0; i < 250 && app_->agent->pending_prompts.size() > 1; ++i) {
        std::this_thread::sleep_for(20ms);
        frame();
    }
    ASSERT_EQ(app_->agent->pending_prompts.size(), 1u);
    EXPECT_TRUE(asks(app_->agent->pending_prompts.at(0), "return 1"));
    answer_permission_prompt(*app_->agent, orphan, PromptChoice::AllowOnce);
    allow_in_workspace("run_lua");
    staying->send(run_lua_line(2, "return tostring(orphan_ran)"));
    std::optional<std::string> answer;
    for (int i = 0; i < 100 && !answer; ++i) {
        frame();
        answer = staying->line(50ms);
    }
    EXPECT_NE(result_text(parsed(answer)).find("nil"), std::string::npos);
}

// A call whose arguments its tool refuses is answered at once, without a
// card asking to approve what couldn't run; a call that can run still asks.
TEST_F(AgentRequests, ACallWhoseArgumentsItsToolRefusesIsAnsweredWithoutACard) {
    struct Case {
        std::string tool;
        std::string arguments;
        // What the answer's text holds; for a JSON-RPC error, its message.
        std::string said;
        bool protocol_error = false;
    };
    const Case cases[] = {
        {"set_world", R"({"changes":{"nosuchkey":1}})", "nosuchkey"},
        {"set_world", R"({"changes":5})", "`changes` is an object of the world's keys to change"},
        {"run_lua", "{}", "`code` is required, as a string"},
        {"run_tests", R"({"filter":5})", "`filter` must be a string, not 5"},
        {"slash_command", R"({"command":"x"})", R"(A slash command starts with /, not "x")"},
        {"set_loadout", R"({"loadout":"all","load_out_of_date":"yes"})",
         R"(`load_out_of_date` must be true or false, not "yes")"},
        {"run_lua", R"("return 1")",
         R"(tools/call's `arguments` must be an object of the tool's arguments by name, not "return 1")", true},
    };
    auto client = connect();
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + " " + c.arguments);
        ++id;
        client->send(fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"{}","arguments":{}}}}})",
                                 id, c.tool, c.arguments) +
                     "\n");
        std::optional<std::string> line;
        for (int i = 0; i < 200 && !line; ++i) {
            frame();
            line = client->line(20ms);
        }
        EXPECT_TRUE(app_->agent->pending_prompts.empty());
        const JsonValue answer = parsed(line);
        EXPECT_EQ(compact_json_text(*member(answer, "id")), std::to_string(id));
        if (c.protocol_error) {
            const JsonValue* error = member(answer, "error");
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(member(*error, "message")->as_string(), c.said);
        } else {
            EXPECT_TRUE(is_tool_error(answer));
            EXPECT_NE(result_text(answer).find(c.said), std::string::npos) << result_text(answer);
        }
    }
    client->send(R"({"jsonrpc":"2.0","id":99,"method":"tools/call","params":{"name":"set_world","arguments":{"changes":{"combat":true}}}})"
                 "\n");
    EXPECT_TRUE(frames_until([&] { return app_->agent->pending_prompts.size() == 1; }));
    EXPECT_EQ(client->line(100ms), std::nullopt);
}

// A relay waits for its answers once its agent's input has ended; killed
// while it waits, its card goes and its call never runs, as it does for a
// relay killed with its input still open.
TEST_F(AgentRequests, ACardGoesWithARelayKilledAfterItsInputEnded) {
    for (const bool input_ended : {true, false}) {
        SCOPED_TRACE(input_ended ? "its input ended" : "its input open");
        RelayChild ghost(address_.port, address_.token);
        ghost.write(run_lua_line(1, "ghost_ran = (ghost_ran or 0) + 1"));
        if (input_ended) ghost.close_input();
        ASSERT_TRUE(frames_until([&] { return app_->agent->pending_prompts.size() == 1; }));
        // The relay is still there, waiting for its answer.
        for (int i = 0; i < 10; ++i) frame();
        int code = -1;
        std::string error;
        ASSERT_EQ(ghost.state(code, error), platform::PipedChild::State::Running);
        ghost.kill();
        EXPECT_TRUE(frames_until([&] { return app_->agent->pending_prompts.empty(); }));
        ASSERT_FALSE(app_->agent->transcript.empty());
        EXPECT_EQ(app_->agent->transcript.back().text,
                  "Withdrawn: the agent that asked has disconnected from SKV's tools.");
    }
    allow_in_workspace("run_lua");
    auto reader = connect();
    reader->send(run_lua_line(2, "return tostring(ghost_ran)"));
    std::optional<std::string> answer;
    ASSERT_TRUE(frames_until([&] { return (answer = reader->line(20ms)).has_value(); }));
    EXPECT_NE(result_text(parsed(answer)).find("nil"), std::string::npos) << *answer;
}

// A relay whose input ended while its call's card waits, and whose window
// then closes its listener (as quitting does), fails and names the call
// that got no answer.
TEST_F(AgentRequests, ARelayWhoseCallsCardWaitsWhenTheWindowClosesFailsNamingIt) {
    RelayChild relay(address_.port, address_.token);
    relay.write(run_lua_line(7, "return 1"));
    relay.close_input();
    ASSERT_TRUE(frames_until([&] { return app_->agent->pending_prompts.size() == 1; }));
    for (int i = 0; i < 10; ++i) frame();
    int code = -1;
    std::string error;
    ASSERT_EQ(relay.state(code, error), platform::PipedChild::State::Running);
    const std::uint16_t port = address_.port;
    close_tool_listener(*app_, panels_.window());
    EXPECT_EQ(relay.exit_code(), 1);
    EXPECT_EQ(relay.error_text(),
              fmt::format("Error: The SKV window on port {} closed the connection with 1 request unanswered (id 7): "
                          "the window quit or closed its tool listener before it answered it\n",
                          port));
}

// "Allow for this workspace" answers a relayed agent's card with no agent in
// the Agent panel: the same agent's next call and another relay's run from
// then on, and the settings file keeps the allowance for the next start.
TEST_F(AgentRequests, AWorkspaceAllowanceCoversEveryRelayAndIsSaved) {
    ASSERT_FALSE(app_->agent->session);
    RelayChild first(address_.port, address_.token);
    RelayChild second(address_.port, address_.token);
    first.write(run_lua_line(1, "workspace_calls = (workspace_calls or 0) + 1; return workspace_calls"));
    ASSERT_TRUE(frames_until([&] { return app_->agent->pending_prompts.size() == 1; }));
    answer_permission_prompt(*app_->agent, app_->agent->pending_prompts.at(0).number, PromptChoice::AllowForWorkspace);
    std::string answer;
    ASSERT_TRUE(frames_until([&] { return !(answer = first.output_line(20ms)).empty(); }));
    EXPECT_NE(result_text(parsed(answer.substr(0, answer.size() - 1))).find('1'), std::string::npos) << answer;

    first.write(run_lua_line(2, "workspace_calls = workspace_calls + 1; return workspace_calls"));
    second.write(run_lua_line(3, "workspace_calls = workspace_calls + 1; return workspace_calls"));
    std::string from_first;
    std::string from_second;
    ASSERT_TRUE(frames_until([&] {
        if (from_first.empty()) from_first = first.output_line(20ms);
        if (from_second.empty()) from_second = second.output_line(20ms);
        return !from_first.empty() && !from_second.empty();
    }));
    EXPECT_TRUE(app_->agent->pending_prompts.empty());
    EXPECT_FALSE(is_tool_error(parsed(from_first.substr(0, from_first.size() - 1)))) << from_first;
    EXPECT_FALSE(is_tool_error(parsed(from_second.substr(0, from_second.size() - 1)))) << from_second;

    const std::string workspace = absolute_path_text(dir_ / "ws" / "Demo");
    const fs::path prefs_file = dir_ / "data" / "user_prefs.json";
    std::string saved;
    ASSERT_TRUE(frames_until([&] {
        saved = test::read_file(prefs_file);
        return saved.find("\"run_lua\"") != std::string::npos;
    })) << saved;
    auto prefs = parse_json_text(saved);
    ASSERT_TRUE(prefs) << saved;
    const JsonValue& approvals = at(*prefs, "agent_approvals");
    ASSERT_TRUE(approvals.is_object()) << saved;
    const JsonValue* tools = approvals.as_object().find(workspace);
    ASSERT_TRUE(tools != nullptr) << saved;
    EXPECT_EQ(compact_json_text(*tools), "[\"run_lua\"]");

    // Forgotten in Settings, the next call asks again.
    app_->agent->workspace_approvals.erase(workspace);
    second.write(run_lua_line(4, "return 1"));
    EXPECT_TRUE(frames_until([&] { return app_->agent->pending_prompts.size() == 1; }));
}

// The Agent panel's own agent gets a new process and connection when it is
// stopped or its model changes while the chat goes on: its allowance for
// this chat holds for its next connection, and for no relay of the
// developer's own.
TEST_F(AgentRequests, ThePanelAgentsChatAllowanceLastsAcrossItsConnections) {
    auto before = connect_as_panel_agent();
    before->send(run_lua_line(1, "return 'before'"));
    ASSERT_TRUE(frames_until([&] { return app_->agent->pending_prompts.size() == 1; }));
    answer_permission_prompt(*app_->agent, app_->agent->pending_prompts.at(0).number, PromptChoice::AllowForChat);
    std::optional<std::string> answer;
    ASSERT_TRUE(frames_until([&] { return (answer = before->line(20ms)).has_value(); }));
    before.reset();

    auto after = connect_as_panel_agent();
    after->send(run_lua_line(2, "return 'after'"));
    answer.reset();
    ASSERT_TRUE(frames_until([&] { return (answer = after->line(20ms)).has_value(); }));
    EXPECT_NE(result_text(parsed(answer)).find("after"), std::string::npos) << *answer;
    EXPECT_TRUE(app_->agent->pending_prompts.empty());

    auto relayed = connect();
    relayed->send(run_lua_line(3, "return 'relayed'"));
    EXPECT_TRUE(frames_until([&] { return app_->agent->pending_prompts.size() == 1; }));
    EXPECT_EQ(relayed->line(100ms), std::nullopt);
}

// The issue's two relays: the developer allowed one agent's call for this
// chat, and another agent with the token asks again for the same tool.
TEST_F(AgentRequests, AChatAllowanceGoesToTheConnectionThatGotItOnly) {
    auto allowed = connect();
    auto other = connect();
    allowed->send(run_lua_line(1, "return 'first'"));
    for (int i = 0; i < 200 && app_->agent->pending_prompts.empty(); ++i) {
        std::this_thread::sleep_for(20ms);
        frame();
    }
    ASSERT_EQ(app_->agent->pending_prompts.size(), 1u);
    answer_permission_prompt(*app_->agent, app_->agent->pending_prompts[0].number, PromptChoice::AllowForChat);
    frame();
    EXPECT_NE(result_text(parsed(allowed->line())).find("first"), std::string::npos);

    other->send(run_lua_line(2, "other_ran = true"));
    // Each connection has a reader of its own, so the other agent's call may
    // reach the frame loop after the allowed one's: wait for its card first.
    for (int i = 0; i < 250 && app_->agent->pending_prompts.empty(); ++i) {
        std::this_thread::sleep_for(20ms);
        frame();
    }
    ASSERT_EQ(app_->agent->pending_prompts.size(), 1u);
    allowed->send(run_lua_line(3, "return tostring(other_ran)"));
    std::optional<std::string> answer;
    for (int i = 0; i < 100 && !answer; ++i) {
        frame();
        answer = allowed->line(50ms);
    }
    EXPECT_NE(result_text(parsed(answer)).find("nil"), std::string::npos);
    ASSERT_EQ(app_->agent->pending_prompts.size(), 1u);
    EXPECT_NE(app_->agent->pending_prompts[0].detail.find("other_ran"), std::string::npos);
    EXPECT_EQ(other->line(100ms), std::nullopt);
}

// An id comes back as it was sent, on the listener's path as over --mcp: a
// call whose id would come back rounded is refused before it can raise a card.
TEST_F(AgentRequests, AnIdThatWouldNotComeBackAsSentIsRefusedBeforeTheGate) {
    auto client = connect();
    client->send("{\"jsonrpc\":\"2.0\",\"id\":99999999999999999999999,\"method\":\"ping\"}\n");
    client->send("{\"jsonrpc\":\"2.0\",\"id\":1e2,\"method\":\"tools/call\",\"params\":{\"name\":\"run_lua\","
                 "\"arguments\":{\"code\":\"refused_ran = true\"}}}\n");
    client->send("{\"jsonrpc\":\"2.0\",\"id\":\"99999999999999999999999\",\"method\":\"ping\"}\n");
    client->send("{\"jsonrpc\":\"2.0\",\"id\":18446744073709551615,\"method\":\"ping\"}\n");
    settle();
    frame();
    const auto refused = [](std::string_view shown) {
        return "{\"error\":{\"code\":-32600,\"message\":\"Invalid request: SKV can't send the id " + std::string(shown) +
               " back as it was written: use a string, or an integer from -9223372036854775808 to "
               "18446744073709551615\"},\"id\":null,\"jsonrpc\":\"2.0\"}";
    };
    EXPECT_EQ(client->line(), refused("99999999999999999999999"));
    EXPECT_EQ(client->line(), refused("1e2"));
    EXPECT_EQ(client->line(), "{\"id\":\"99999999999999999999999\",\"jsonrpc\":\"2.0\",\"result\":{}}");
    EXPECT_EQ(client->line(), "{\"id\":18446744073709551615,\"jsonrpc\":\"2.0\",\"result\":{}}");
    EXPECT_TRUE(app_->agent->pending_prompts.empty());
}

// The listener takes lines of at most 16 MiB, and sends none longer: an
// answer of exactly that size goes out whole, and one byte more is a failed
// call that says so, as over --mcp.
TEST_F(AgentRequests, AnAnswerPastTheLineLimitIsAFailedCallThatSaysSo) {
    allow_in_workspace("run_lua");
    auto client = connect();
    client->send(run_lua_line(1, "return string.rep('x', 10)"));
    std::optional<std::string> small;
    ASSERT_TRUE(frames_until([&] { return (small = client->line(20ms)).has_value(); }));
    // Each byte of the value is one byte of the answer.
    const std::size_t bare = small->size() - 10;
    struct Case {
        std::size_t answer_bytes;
        bool sent;
    };
    for (const Case& c : {Case{kMaxMcpLineBytes, true}, Case{kMaxMcpLineBytes + 1, false}}) {
        SCOPED_TRACE(c.answer_bytes);
        client->send(run_lua_line(1, fmt::format("return string.rep('x', {})", c.answer_bytes - bare)));
        client->send("{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\n");
        // Read apart from the frames: a line as long as the answer would hold
        // the window's write until someone reads it.
        std::vector<std::string> lines;
        std::atomic<bool> done{false};
        std::thread reader([&] {
            while (lines.size() < 2) {
                std::optional<std::string> line = client->line(20s);
                if (!line) break;
                lines.push_back(std::move(*line));
            }
            done = true;
        });
        for (int i = 0; i < 400 && !done; ++i) {
            frame();
            std::this_thread::sleep_for(20ms);
        }
        reader.join();
        ASSERT_EQ(lines.size(), 2u);
        const JsonValue answer = parsed(lines[0]);
        EXPECT_EQ(at(answer, "id"), JsonValue(std::uint64_t{1}));
        EXPECT_EQ(is_tool_error(answer), !c.sent);
        if (c.sent) {
            EXPECT_EQ(lines[0].size(), c.answer_bytes);
        } else {
            EXPECT_LT(lines[0].size(), 1024u);
            EXPECT_EQ(result_text(answer),
                      "SKV's answer holds 16777217 bytes, and a message line holds at most 16777216 bytes, so SKV "
                      "didn't send it: ask for less, such as a part of the value or its length");
        }
        // The connection goes on.
        EXPECT_EQ(lines[1], "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}");
    }
}

TEST_F(AgentRequests, ReloadRunsOverFramesWithProgressAndAnswersAfterIt) {
    auto client = connect();
    allow_in_workspace("reload");
    client->send("{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"tools/call\",\"params\":{\"name\":\"reload\","
                 "\"arguments\":{},\"_meta\":{\"progressToken\":\"p\"}}}\n");
    settle();
    frame();
    EXPECT_TRUE(app_->load->job.has_value());
    EXPECT_TRUE(app_->run_mode.loads_stepped_by_caller);
    client->send("{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"ping\"}\n");
    settle();
    std::vector<JsonValue> lines;
    for (int i = 0; i < 500 && (lines.empty() || member(lines.back(), "id") == nullptr ||
                                at(lines.back(), "id") != JsonValue(std::uint64_t{4}));
         ++i) {
        shell_.time += 0.05;
        frame();
        while (auto line = client->line(10ms)) lines.push_back(parsed(line));
    }
    ASSERT_GE(lines.size(), 3u);
    const JsonValue* method = member(lines.front(), "method");
    ASSERT_TRUE(method != nullptr);
    EXPECT_EQ(*method, JsonValue("notifications/progress"));
    EXPECT_EQ(at(at(lines.front(), "params"), "progressToken"), JsonValue("p"));
    // The reload's answer, then the ping that waited behind it.
    const JsonValue& reload = lines[lines.size() - 2];
    EXPECT_EQ(at(reload, "id"), JsonValue(std::uint64_t{3}));
    EXPECT_NE(result_text(reload).find("\"loaded_addons\""), std::string::npos) << result_text(reload);
    EXPECT_TRUE(app_->run_mode.loads_stepped_by_caller);
}

TEST_F(AgentRequests, CancelledRunTestsLetsTheLoadFinishAndSendsNothing) {
    allow_in_workspace("run_tests");
    auto client = connect();
    client->send("{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"tools/call\",\"params\":{\"name\":\"run_tests\","
                 "\"arguments\":{},\"_meta\":{\"progressToken\":1}}}\n");
    settle();
    frame();
    ASSERT_TRUE(app_->load->job.has_value());
    client->send("{\"jsonrpc\":\"2.0\",\"method\":\"notifications/cancelled\",\"params\":{\"requestId\":9}}\n");
    settle();
    frame();
    while (client->line(50ms)) {
    }
    finish_load();
    frame();
    EXPECT_EQ(client->line(200ms), std::nullopt);
    const auto texts = dev_log_texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "The agent cancelled run_tests while SKV loaded; the load ran on and ran no tests, and SKV "
                        "sent no answer."),
              texts.end());
}

TEST_F(AgentRequests, RunTestsOverFramesAnswersWithTheReport) {
    allow_in_workspace("run_tests");
    auto client = connect();
    client->send("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"run_tests\","
                 "\"arguments\":{}}}\n");
    settle();
    frame();
    ASSERT_TRUE(app_->load->job.has_value());
    finish_load();
    frame();
    const JsonValue answer = parsed(client->line(500ms));
    EXPECT_FALSE(is_tool_error(answer));
    EXPECT_NE(result_text(answer).find("\"passed\": 1"), std::string::npos) << result_text(answer);
}

TEST_F(AgentRequests, ScreenshotCallsWaitForThePicture) {
    const std::string call = "{\"jsonrpc\":\"2.0\",\"id\":%,\"method\":\"tools/call\",\"params\":{\"name\":\"screenshot\"}}\n";
    const auto numbered = [&call](int id) {
        std::string line = call;
        line.replace(line.find('%'), 1, std::to_string(id));
        return line;
    };
    auto client = connect();

    // The code view fills the centre: refused at once, no picture asked for.
    app_->prefs.center_view = CenterView::Code;
    client->send(numbered(1));
    settle();
    frame();
    const JsonValue refused = parsed(client->line(200ms));
    EXPECT_TRUE(is_tool_error(refused));
    EXPECT_NE(result_text(refused).find("The game screen isn't on screen in SKV's window"), std::string::npos);

    // No picture comes (a window without screenshots): the time-out after 3 s.
    app_->prefs.center_view = CenterView::GameUi;
    frame();
    client->send(numbered(2));
    settle();
    frame();
    EXPECT_TRUE(shell_.repainted);
    shell_.time += 2.9;
    frame();
    EXPECT_EQ(client->line(100ms), std::nullopt);
    shell_.time += 0.2;
    frame();
    EXPECT_EQ(result_text(parsed(client->line(200ms))),
              "SKV's window didn't give a picture in time (is it minimized?). Try again.");

    // Two calls in one frame share one picture.
    WindowScreenshots screenshots(*ImGui::GetCurrentContext());
    client->send(numbered(3));
    client->send(numbered(4));
    settle();
    frame();
    frame();
    ASSERT_TRUE(screenshots.has_requests());
    auto picture = std::make_shared<CapturedImage>();
    picture->width = 1280;
    picture->height = 1000;
    picture->rgba.assign(std::size_t{1280} * 1000 * 4, 0x80);
    screenshots.deliver(picture);
    frame();
    const JsonValue third = parsed(client->line(500ms));
    const JsonValue fourth = parsed(client->line(500ms));
    EXPECT_EQ(at(third, "id"), JsonValue(std::uint64_t{3}));
    EXPECT_EQ(at(fourth, "id"), JsonValue(std::uint64_t{4}));
    const std::string caption = result_text(third);
    EXPECT_EQ(caption, result_text(fourth));
    EXPECT_EQ(caption.rfind("The game screen as SKV's canvas draws it now, ", 0), 0u) << caption;
    EXPECT_NE(caption.find(" pixels on the user's monitor, of a 1920x1080 game screen at UI scale 0.7111111."),
              std::string::npos)
        << caption;
    const JsonValue& content = at(at(third, "result"), "content");
    ASSERT_TRUE(content.is_array() && !content.as_array().empty());
    const JsonValue& image = content.as_array().front();
    EXPECT_EQ(at(image, "mimeType"), JsonValue("image/png"));
    ASSERT_TRUE(at(image, "data").is_string());
    EXPECT_EQ(at(image, "data").as_string().rfind("iVBORw0KGgo", 0), 0u);
}

TEST_F(AgentRequests, OpenFileShowsAWorkspaceFileInTheCodeView) {
    write_file(dir_ / "ws" / "Demo" / "UI" / "Frames.xml", "<Ui/>\n");
    write_file(dir_ / "ws" / "Outside.lua", "x\n");
    struct Case {
        std::string arguments;
        std::string answer_holds;
        bool refused;
    };
    const Case cases[] = {
        {R"({"path":"Core.lua","line":0})", "`line` counts from 1", true},
        {R"({"path":"../Outside.lua"})", "../Outside.lua isn't inside the workspace folder", true},
        {R"({"path":"UI\\Frames.xml","line":1})", "UI/Frames.xml", false},
    };
    auto client = connect();
    int id = 0;
    for (const Case& c : cases) {
        client->send("{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(++id) +
                     ",\"method\":\"tools/call\",\"params\":{\"name\":\"open_file\",\"arguments\":" + c.arguments +
                     "}}\n");
        settle();
        frame();
        const JsonValue answer = parsed(client->line(500ms));
        EXPECT_EQ(is_tool_error(answer), c.refused) << c.arguments;
        EXPECT_NE(result_text(answer).find(c.answer_holds), std::string::npos) << result_text(answer);
    }
    const EditorTab* shown = current_editor_tab(panels_.window().editor);
    ASSERT_TRUE(shown != nullptr);
    EXPECT_EQ(shown->path.filename(), "Frames.xml");
    EXPECT_EQ(panels_.window().editor.tabs.size(), 1u);
}

// A fake Claude Code that takes the message and ends when it reads a second line.
void use_fake_claude(App& app, const fs::path& script) {
    write_file(script, "#!/bin/sh\nread -r message\nread -r end\n");
    fs::permissions(script, fs::perms::owner_all);
    AgentState& agent = *app.agent;
    agent.claude_status.kind = ClaudeStatus::Kind::Installed;
    agent.claude_status.path = script.string();
    agent.claude_status.sign_in.kind = ClaudeSignIn::Kind::SignedIn;
    agent.desktop = true;
}

TEST_F(AgentRequests, TheListenerEndsWithTheSessionAndTheNextSessionOpensItsOwn) {
    use_fake_claude(*app_, dir_ / "claude");
    ASSERT_TRUE(send_agent_message(*app_, panels_.window(), "go", {}));
    const fs::path token_file = dir_ / "data" / "agent" / "skv-mcp-config.json";
    // The panel's agent gets the panel's own token, not the one Settings shows.
    EXPECT_NE(test::read_file(token_file).find(address_.panel_token), std::string::npos);
    EXPECT_EQ(test::read_file(token_file).find(address_.token), std::string::npos);
    auto client = connect();
    client->send("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n");
    // A state-changing call that waits for the user past the session's end.
    client->send(run_lua_line(2, "return 2"));
    settle();
    frame();
    EXPECT_EQ(client->line(200ms), "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}");
    ASSERT_EQ(app_->agent->pending_prompts.size(), 1u);

    // The agent exits: its live connection is shut down, the port no longer
    // listens, and the token goes from disk.
    ASSERT_TRUE(app_->agent->session->child.process->write_stdin("end\n").has_value());
    for (int i = 0; i < 200 && panels_.window().tool_listener->listener; ++i) {
        std::this_thread::sleep_for(20ms);
        frame();
    }
    EXPECT_FALSE(panels_.window().tool_listener->listener);
    EXPECT_FALSE(app_->agent->listener);
    EXPECT_TRUE(client->closed_by_peer());
    EXPECT_FALSE(platform::connect_loopback(address_.port));
    EXPECT_FALSE(fs::exists(token_file));
    // The held call went with its connection: nobody can allow it now.
    EXPECT_TRUE(app_->agent->pending_prompts.empty());

    // The next message starts a session with a listener of its own.
    ASSERT_TRUE(send_agent_message(*app_, panels_.window(), "again", {}));
    ASSERT_TRUE(app_->agent->listener);
    const ToolListenerAddress next = *app_->agent->listener;
    EXPECT_NE(next.token, address_.token);
    EXPECT_NE(next.panel_token, address_.panel_token);
    EXPECT_NE(test::read_file(token_file).find(next.panel_token), std::string::npos);
    LineClient newcomer(next.port);
    newcomer.send(next.token + "\n");
    EXPECT_EQ(newcomer.line(), kMcpTokenAcceptedLine);
    newcomer.send("{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"ping\"}\n");
    settle();
    frame();
    EXPECT_EQ(newcomer.line(500ms), "{\"id\":3,\"jsonrpc\":\"2.0\",\"result\":{}}");
    EXPECT_EQ(newcomer.line(200ms), std::nullopt);
    // Starting a new chat ends the session too.
    start_new_chat(*app_->agent);
    frame();
    EXPECT_FALSE(panels_.window().tool_listener->listener);
    EXPECT_TRUE(newcomer.closed_by_peer());
    EXPECT_FALSE(fs::exists(token_file));
}

// The official MCP TypeScript SDK client starts `skv-app --mcp-connect` as
// a coding agent does, while this App draws headless frames and the window's
// picture comes from the test; scripts/install-mcp-sdk.sh installs it.
TEST_F(AgentRequests, OfficialSdkClientReachesTheWindowThroughTheRelay) {
    const char* binary_dir = std::getenv("SKV_BINARY_DIR");
    if (binary_dir == nullptr) SKV_SKIP_OR_FAIL_IN_CI("SKV_BINARY_DIR is not set");
    const fs::path sdk = fs::path(binary_dir) / "mcp-sdk";
    // The script copies the client scripts every time and installs the SDK once.
    const fs::path script = skv::testing::source_dir() / "scripts" / "install-mcp-sdk.sh";
    const auto installed = platform::run_child("bash", {script.string(), sdk.string()}, std::nullopt);
    if (installed.exit_code != 0 || !fs::exists(sdk / "node_modules" / "@modelcontextprotocol" / "sdk")) {
        SKV_SKIP_OR_FAIL_IN_CI("the MCP SDK could not be installed: " + installed.err);
    }
    allow_in_workspace("run_lua");
    allow_in_workspace("reload");
    WindowScreenshots screenshots(*ImGui::GetCurrentContext());
    platform::PipedChildStart start;
    start.program = "node";
    start.args = {(sdk / "window_e2e.mjs").string(), skv_program(), std::to_string(address_.port)};
    start.env = platform::current_environment();
    start.env.emplace_back("SKV_MCP_TOKEN", address_.token);
    start.stdin_from_null = true;
    auto node = platform::start_piped_child(start);
    if (!node) SKV_SKIP_OR_FAIL_IN_CI("node is not installed: " + node.error());
    const int output = (*node)->take_stdout_fd();
    std::string printed;
    std::optional<int> exit_code;
    for (int i = 0; i < 20'000 && !exit_code; ++i) {
        shell_.time += 0.02;
        frame();
        if (screenshots.has_requests()) {
            auto picture = std::make_shared<CapturedImage>();
            picture->width = 1280;
            picture->height = 1000;
            picture->rgba.assign(std::size_t{1280} * 1000 * 4, 0x40);
            screenshots.deliver(picture);
        }
        pollfd watched{output, POLLIN, 0};
        char buffer[4096];
        while (::poll(&watched, 1, 5) > 0) {
            const ssize_t got = ::read(output, buffer, sizeof buffer);
            if (got <= 0) break;
            printed.append(buffer, static_cast<std::size_t>(got));
        }
        int code = -1;
        std::string error;
        if ((*node)->poll_exit(code, error) == platform::PipedChild::State::Exited) exit_code = code;
    }
    ::close(output);
    EXPECT_EQ(exit_code, 0) << printed;
    EXPECT_NE(printed.find("all 4 checks passed"), std::string::npos) << printed;
}

TEST(ScreenshotCaption, NamesThePictureAndTheSimulatedDisplay) {
    EXPECT_EQ(screenshot_caption(1280, 720, 1920, 1080, 768.0f / 1080.0f),
              "The game screen as SKV's canvas draws it now, 1280x720 pixels on the user's monitor, of a 1920x1080 "
              "game screen at UI scale 0.7111111.");
    EXPECT_EQ(screenshot_caption(10, 20, 800, 600, 1.0f),
              "The game screen as SKV's canvas draws it now, 10x20 pixels on the user's monitor, of a 800x600 game "
              "screen at UI scale 1.");
}

}  // namespace
}  // namespace skv
