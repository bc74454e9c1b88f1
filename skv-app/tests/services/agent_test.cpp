#include "skv/app/agent/agent.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

#include "ci_skip.h"
#include "platform/child_process.h"
#include "skv/app/agent/agent_chat_session.h"
#include "skv/app/agent/agent_prompts.h"
#include "temp_folder.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using skv::testing::read_file;
using skv::testing::TempFolder;

const ToolListenerAddress kListener{4242, "TOKENtokenTOKENtokenTOKENtoken42", "PANELpanelPANELpanelPANELpanel42"};

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A scripted agent: a shell script whose "LOG" stands for the folder that
// collects what it received.
struct FakeAgentFixture : ::testing::Test {
    TempFolder temp;
    fs::path workspace = temp.path() / "Addon";
    fs::path log = temp.path() / "log";
    AgentState state = new_agent_state("");

    FakeAgentFixture() {
        fs::create_directories(workspace);
        fs::create_directories(log);
        temp.write("Addon/Foo.lua", "print('a')\n");
        state.chat_folder = temp.path() / "data" / "agent_chats";
        state.data_folder = temp.path() / "data";
    }

#ifdef _WIN32
    void SetUp() override {
        GTEST_SKIP() << "The fake agents are POSIX shell scripts, which Windows cannot start.";
    }
#endif

    fs::path write_script(const std::string& name, const std::string& body) {
        const fs::path script = temp.write(name, "#!/bin/sh\n" + replace_all(body, "LOG", log.string()));
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }

    void use_claude(const std::string& body) {
        state.claude_status.kind = ClaudeStatus::Kind::Installed;
        state.claude_status.path = write_script("claude", body).string();
        state.claude_status.sign_in.kind = ClaudeSignIn::Kind::SignedIn;
    }

    void use_acp(const std::string& body) {
        state.agent_id = "gemini";
        state.installed_agents.push_back(InstalledAgent{write_script("gemini", body).string(), "gemini"});
    }

    void send(std::string_view message) {
        auto sent = start_agent_session(state, message, {}, workspace.string(), "/opt/skv/skv-app", kListener);
        ASSERT_TRUE(sent.has_value()) << sent.error();
    }

    std::vector<std::string> poll_until(const std::function<bool()>& done) {
        std::vector<std::string> lines;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            for (std::string& line : poll_agent(state, true)) lines.push_back(std::move(line));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(done()) << "timed out";
        return lines;
    }

    bool exited() const { return !state.session || state.session->child.exit_seen; }

    std::vector<std::string> texts_of(TranscriptEntry::Kind kind) const {
        std::vector<std::string> out;
        for (const TranscriptEntry& entry : state.transcript)
            if (entry.kind == kind) out.push_back(entry.text);
        return out;
    }

    std::string logged(const std::string& name) const {
        std::string text = read_file(log / name);
        if (text.ends_with('\n')) text.pop_back();
        return text;
    }
};

constexpr const char* kClaudeTurn = R"(printf '%s\n' "$@" > LOG/args
read -r msg; printf '%s\n' "$msg" > LOG/message
echo '{"type":"system","subtype":"init","session_id":"sess-1","model":"fake-model","apiKeySource":"none"}'
echo '{"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"Looking "}}}'
printf '{"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"bad \377 byte"}}}\n'
echo 'not json at all'
echo '{"type":"stream_event","event":{"type":"content_block_start","content_block":{"type":"tool_use","id":"t1","name":"Edit"}}}'
echo '{"type":"assistant","message":{"content":[{"type":"tool_use","id":"t1","name":"Edit","input":{"file_path":"Foo.lua","new_string":"b"}}]}}'
echo '{"type":"control_request","request_id":"r1","request":{"subtype":"can_use_tool","tool_name":"Edit","input":{"file_path":"Foo.lua","new_string":"b"}}}'
read -r answer; printf '%s\n' "$answer" > LOG/answer
echo '{"type":"control_request","request_id":"r2","request":{"subtype":"can_use_tool","tool_name":"Bash","input":{"command":"read the docs"}}}'
read -r answer; printf '%s\n' "$answer" > LOG/answer2
echo '{"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t1","content":"done"}]}}'
echo '{"type":"result","result":"ok","total_cost_usd":0.01,"usage":{"input_tokens":10,"output_tokens":5}}'
cat > /dev/null
)";

TEST_F(FakeAgentFixture, ClaudeTurnStreamsTextToolsAndAsksForAnEdit) {
    use_claude(kClaudeTurn);
    send("  Fix the addon  ");
    poll_until([&] { return !state.pending_prompts.empty(); });
    ASSERT_EQ(state.pending_prompts.size(), 1u);
    EXPECT_EQ(state.pending_prompts[0].title, "Edit Foo.lua");
    EXPECT_EQ(state.pending_prompts[0].key, "edits");
    EXPECT_EQ(state.session_id, "sess-1");

    answer_permission_prompt(state, state.pending_prompts[0].number, PromptChoice::AllowOnce);
    const auto lines = poll_until([&] { return !state.turn_running; });

    EXPECT_EQ(logged("message"), R"({"message":{"content":"Fix the addon","role":"user"},"type":"user"})");
    EXPECT_EQ(logged("answer"),
              R"({"response":{"request_id":"r1","response":{"behavior":"allow","updatedInput":{"file_path":"Foo.lua","new_string":"b"}},"subtype":"success"},"type":"control_response"})");
    // A command is refused whatever its title or input says.
    EXPECT_EQ(logged("answer2"),
              R"({"response":{"request_id":"r2","response":{"behavior":"deny","message":"SKV's Agent panel doesn't allow Bash."},"subtype":"success"},"type":"control_response"})");
    EXPECT_EQ(texts_of(TranscriptEntry::Kind::User), (std::vector<std::string>{"Fix the addon"}));
    EXPECT_EQ(texts_of(TranscriptEntry::Kind::Assistant), (std::vector<std::string>{"Looking bad \xEF\xBF\xBD byte"}));
    const auto tool = std::find_if(state.transcript.begin(), state.transcript.end(),
                                   [](const TranscriptEntry& e) { return e.kind == TranscriptEntry::Kind::Tool; });
    ASSERT_NE(tool, state.transcript.end());
    EXPECT_EQ(tool->tool.input, "{\n  \"file_path\": \"Foo.lua\",\n  \"new_string\": \"b\"\n}");
    EXPECT_EQ(tool->tool.output, "done");
    EXPECT_EQ(state.transcript.back().kind, TranscriptEntry::Kind::Usage);
    EXPECT_EQ(state.transcript.back().usage.input_tokens, 10u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Refused Claude Code's Bash: SKV's Agent panel doesn't allow Bash.");
    ASSERT_EQ(state.edits.size(), 1u);
    EXPECT_EQ(state.edits[0].original, "print('a')\n");

    // The chat is kept and reads back equal.
    ASSERT_TRUE(state.chat_id.has_value());
    auto kept = load_saved_chat(*state.chat_folder, *state.chat_id);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->entries, state.transcript);
    EXPECT_EQ(kept->session_id, "sess-1");
    EXPECT_EQ(kept->agent, "claude");
}

TEST_F(FakeAgentFixture, ToolServerTokenNeverStandsOnTheCommandLine) {
    use_claude(kClaudeTurn);
    send("hello");
    poll_until([&] { return fs::exists(log / "message"); });
    const std::string args = logged("args");
    EXPECT_EQ(args.find(kListener.panel_token), std::string::npos);
    const auto at = args.find("--mcp-config\n");
    ASSERT_NE(at, std::string::npos);
    const std::string config_path = args.substr(at + 13, args.find('\n', at + 13) - at - 13);
    EXPECT_EQ(read_file(config_path),
              R"({"mcpServers":{"skv":{"args":["--mcp-connect","4242"],"command":"/opt/skv/skv-app","env":{"SKV_MCP_TOKEN":")" +
                  kListener.panel_token + R"("}}}})");
    struct stat info{};
    ASSERT_EQ(::stat(config_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FakeAgentFixture, CrashedAgentLeavesANoticeWithItsLastErrorLine) {
    use_claude(R"(read -r msg
echo '{"type":"system","subtype":"init","session_id":"s","model":"m","apiKeySource":"none"}'
printf 'first\nboom\r\n' >&2
exit 1
)");
    send("go");
    const auto lines = poll_until([&] { return exited(); });
    EXPECT_FALSE(state.turn_running);
    EXPECT_EQ(texts_of(TranscriptEntry::Kind::Notice),
              (std::vector<std::string>{"Claude Code stopped (exit code 1): boom"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"Claude Code stopped (exit code 1): boom"}));

    // The next message starts a new child that resumes the session.
    // Moved into place whole: the test waits for the file to exist.
    use_claude(R"(printf '%s\n' "$@" > LOG/args2.part; mv LOG/args2.part LOG/args2; cat > /dev/null)");
    send("again");
    poll_until([&] { return fs::exists(log / "args2"); });
    EXPECT_NE(logged("args2").find("--resume\ns"), std::string::npos);
}

TEST_F(FakeAgentFixture, StoppedClaudeTurnEndsQuietlyWithOneNotice) {
    use_claude(R"(read -r msg
echo '{"type":"system","subtype":"init","session_id":"s","model":"m","apiKeySource":"none"}'
echo '{"type":"control_request","request_id":"r1","request":{"subtype":"can_use_tool","tool_name":"Write","input":{"file_path":"New.lua"}}}'
cat > /dev/null
)");
    send("go");
    poll_until([&] { return !state.pending_prompts.empty(); });
    stop_agent_turn(state);
    EXPECT_TRUE(state.pending_prompts.empty());
    poll_until([&] { return exited(); });
    EXPECT_EQ(texts_of(TranscriptEntry::Kind::Notice),
              (std::vector<std::string>{"Denied: Write New.lua.", "Stopped. Your next message continues this conversation."}));
    stop_agent_turn(state);
    EXPECT_EQ(texts_of(TranscriptEntry::Kind::Notice).size(), 2u);
}

TEST_F(FakeAgentFixture, SignInSessionThatWouldBillAKeyIsStopped) {
    use_claude(R"(read -r msg
echo '{"type":"system","subtype":"init","session_id":"s","model":"m","apiKeySource":"ANTHROPIC_API_KEY"}'
cat > /dev/null
)");
    send("go");
    poll_until([&] { return exited(); });
    const auto notices = texts_of(TranscriptEntry::Kind::Notice);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Claude Code would bill an API key (ANTHROPIC_API_KEY) instead of your Claude sign-in, so SKV "
                          "stopped it. Remove the key from Claude Code's settings, or choose the API key option.");
}

TEST_F(FakeAgentFixture, RefusesToStartWithoutAWorkspaceOrInTheDataFolder) {
    use_claude("cat > /dev/null");
    auto none = start_agent_session(state, "go", {}, "   ", "skv-app", kListener);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), "there's no workspace folder: choose the addon's folder first");
    fs::create_directories(*state.data_folder / "sub");
    auto data = start_agent_session(state, "go", {}, (*state.data_folder / "sub").string(), "skv-app", kListener);
    ASSERT_FALSE(data.has_value());
    EXPECT_FALSE(state.session.has_value());
    EXPECT_TRUE(state.transcript.empty());
}

TEST_F(FakeAgentFixture, NotReadyAgentsAreNamedInTheError) {
    auto claude = start_agent_session(state, "go", {}, workspace.string(), "skv-app", kListener);
    EXPECT_EQ(claude.error(), "Claude Code isn't installed and signed in");
    state.agent_id = "goose";
    auto goose = start_agent_session(state, "go", {}, workspace.string(), "skv-app", kListener);
    EXPECT_EQ(goose.error(), "goose isn't on the PATH");
    EXPECT_TRUE(start_agent_session(state, " \n", {}, workspace.string(), "skv-app", kListener).has_value());
}

constexpr const char* kAcpTurn = R"(read -r l; printf '%s\n' "$l" > LOG/init
echo '{"jsonrpc":"2.0","id":0,"result":{"agentInfo":{"name":"fake-acp","version":"1.0"}}}'
read -r l; printf '%s\n' "$l" > LOG/new
echo '{"jsonrpc":"2.0","id":1,"result":{"sessionId":"acp-1"}}'
read -r l; printf '%s\n' "$l" > LOG/prompt
echo '{"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"acp-1","update":{"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"Hi"}}}}'
echo '{"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"acp-1","update":{"sessionUpdate":"tool_call","toolCallId":"c1","title":"Write Foo.lua","kind":"edit","status":"pending"}}}'
echo '{"jsonrpc":"2.0","id":"p1","method":"session/request_permission","params":{"sessionId":"acp-1","toolCall":{"toolCallId":"c1","kind":"edit","locations":[{"path":"Foo.lua"}]},"options":[{"optionId":"yes","kind":"allow_once"},{"optionId":"no","kind":"reject_once"}]}}'
read -r l; printf '%s\n' "$l" > LOG/perm
echo '{"jsonrpc":"2.0","id":5,"method":"fs/write_text_file","params":{"sessionId":"acp-1","path":"Foo.lua","content":"new text"}}'
read -r l; printf '%s\n' "$l" > LOG/write
echo '{"jsonrpc":"2.0","id":6,"method":"fs/read_text_file","params":{"sessionId":"acp-1","path":"Foo.lua"}}'
read -r l; printf '%s\n' "$l" > LOG/read
echo '{"jsonrpc":"2.0","id":7,"method":"session/request_permission","params":{"sessionId":"acp-1","toolCall":{"toolCallId":"c2","kind":"execute","title":"skv reload; rm -rf /"},"options":[{"optionId":"yes","kind":"allow_once"},{"optionId":"no","kind":"reject_once"}]}}'
read -r l; printf '%s\n' "$l" > LOG/perm2
echo '{"jsonrpc":"2.0","id":8,"method":"fs/read_text_file","params":{"sessionId":"acp-1","path":"../secret.txt"}}'
read -r l; printf '%s\n' "$l" > LOG/read2
echo '{"jsonrpc":"2.0","id":9,"method":"fs/read_text_file","params":{"sessionId":"acp-1","path":"Big.lua"}}'
read -r l; printf '%s\n' "$l" > LOG/read3
echo '{"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"acp-1","update":{"sessionUpdate":"tool_call_update","toolCallId":"c1","status":"completed","content":[{"type":"diff","path":"Foo.lua"}]}}}'
echo '{"jsonrpc":"2.0","id":2,"result":{"stopReason":"end_turn","usage":{"inputTokens":3,"outputTokens":4}}}'
cat > /dev/null
)";

TEST_F(FakeAgentFixture, AcpTurnServesFilesAndPermissions) {
    temp.write("secret.txt", "no");
    // Past the read bound, without taking the disk space: a sparse file.
    fs::resize_file(temp.write("Addon/Big.lua", ""), (std::uintmax_t{64} << 20) + 1);
    use_acp(kAcpTurn);
    send("Edit it");
    poll_until([&] { return !state.pending_prompts.empty(); });
    EXPECT_EQ(state.pending_prompts[0].title, "Edit Foo.lua");
    answer_permission_prompt(state, state.pending_prompts[0].number, PromptChoice::AllowOnce);
    poll_until([&] { return !state.turn_running; });

    const std::string folder = fs::absolute(workspace).string();
    EXPECT_EQ(logged("new"), R"({"id":1,"jsonrpc":"2.0","method":"session/new","params":{"cwd":")" + folder +
                                 R"(","mcpServers":[{"args":["--mcp-connect","4242"],"command":"/opt/skv/skv-app","env":[{"name":"SKV_MCP_TOKEN","value":")" +
                                 kListener.panel_token + R"("}],"name":"skv"}]}})");
    EXPECT_NE(logged("prompt").find(R"({"text":"Edit it","type":"text"})"), std::string::npos);
    EXPECT_NE(logged("prompt").find("<skv>\\nYou are the coding agent"), std::string::npos);
    EXPECT_EQ(logged("perm"), R"({"id":"p1","jsonrpc":"2.0","result":{"outcome":{"optionId":"yes","outcome":"selected"}}})");
    EXPECT_EQ(logged("write"), R"({"id":5,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(read_file(workspace / "Foo.lua"), "new text");
    EXPECT_EQ(logged("read"), R"({"id":6,"jsonrpc":"2.0","result":{"content":"new text"}})");
    EXPECT_EQ(logged("perm2"), R"({"id":7,"jsonrpc":"2.0","result":{"outcome":{"optionId":"no","outcome":"selected"}}})");
    EXPECT_EQ(logged("read2"), R"({"error":{"code":-32603,"message":"SKV's Agent panel only reads files in the addon's folder ()" +
                                   folder + R"(); ../secret.txt isn't in it."},"id":8,"jsonrpc":"2.0"})");
    EXPECT_EQ(logged("read3"),
              R"({"error":{"code":-32603,"message":"SKV couldn't read Big.lua: the file is larger than 64 MB"},"id":9,"jsonrpc":"2.0"})");
    EXPECT_EQ(texts_of(TranscriptEntry::Kind::Assistant), (std::vector<std::string>{"Hi"}));
    EXPECT_EQ(state.session_model, "fake-acp 1.0");
    EXPECT_EQ(state.session_id, "acp-1");
    ASSERT_EQ(state.edits.size(), 1u);
    EXPECT_EQ(state.edits[0].original, "print('a')\n");
    EXPECT_TRUE(state.allowed_edit_paths.empty());
    auto kept = load_saved_chat(*state.chat_folder, *state.chat_id);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->agent, "gemini");
    EXPECT_EQ(kept->entries, state.transcript);
}

// The agent here is a real ACP peer built on the protocol's own SDK from the
// npm registry, installed into the build folder by scripts/install-acp-sdk.sh.
TEST_F(FakeAgentFixture, AcpSdkAgentRunsATurnWithAPermissionRequest) {
    const char* binary_dir = std::getenv("SKV_BINARY_DIR");
    if (!binary_dir) SKV_SKIP_OR_FAIL_IN_CI("SKV_BINARY_DIR is not set");
    const fs::path sdk = fs::path(binary_dir) / "acp-sdk";
    if (platform::run_child("node", {"--version"}, std::nullopt).start != platform::ChildOutcome::Start::Started)
        SKV_SKIP_OR_FAIL_IN_CI("node is not installed");
    if (!fs::exists(sdk / "node_modules" / "@agentclientprotocol" / "sdk")) {
        const fs::path script = fs::absolute("../scripts/install-acp-sdk.sh");
        const auto installed = platform::run_child("bash", {script.string(), sdk.string()}, std::nullopt);
        if (installed.exit_code != 0) SKV_SKIP_OR_FAIL_IN_CI("the ACP SDK could not be installed: " + installed.err);
    }
    use_acp("exec node '" + (sdk / "agent.mjs").string() + "'\n");
    send("Edit Foo.lua please");
    poll_until([&] { return !state.pending_prompts.empty() || exited(); });
    ASSERT_EQ(state.pending_prompts.size(), 1u) << (state.transcript.empty() ? "" : state.transcript.back().text);
    EXPECT_EQ(state.pending_prompts[0].title, "Edit Foo.lua");
    answer_permission_prompt(state, state.pending_prompts[0].number, PromptChoice::AllowOnce);
    poll_until([&] { return !state.turn_running; });
    EXPECT_EQ(texts_of(TranscriptEntry::Kind::Assistant), (std::vector<std::string>{"Hello from the SDK chose ok"}));
    EXPECT_EQ(state.session_model, "sdk-agent 9.9");
    EXPECT_EQ(state.session_id, "sdk-session");
    EXPECT_TRUE(texts_of(TranscriptEntry::Kind::Notice).empty());
}

TEST_F(FakeAgentFixture, StoppedAcpTurnCancelsAndDropsTheLateAnswer) {
    use_acp(R"(read -r l
echo '{"jsonrpc":"2.0","id":0,"result":{}}'
read -r l
echo '{"jsonrpc":"2.0","id":1,"result":{"sessionId":"acp-1"}}'
read -r l; printf '%s\n' "$l" > LOG/prompt
read -r l; printf '%s\n' "$l" > LOG/cancel
echo '{"jsonrpc":"2.0","id":2,"result":{"stopReason":"cancelled"}}'
echo '{"jsonrpc":"2.0","method":"session/update","params":{"update":{"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"late"}}}}'
cat > /dev/null
)");
    send("go");
    poll_until([&] { return fs::exists(log / "prompt"); });
    stop_agent_turn(state);
    poll_until([&] { return fs::exists(log / "cancel") && !state.transcript.empty() &&
                            state.transcript.back().kind == TranscriptEntry::Kind::Assistant; });
    EXPECT_EQ(logged("cancel"), R"({"jsonrpc":"2.0","method":"session/cancel","params":{"sessionId":"acp-1"}})");
    EXPECT_EQ(texts_of(TranscriptEntry::Kind::Notice),
              (std::vector<std::string>{"Stopped. Your next message continues this conversation."}));
    EXPECT_FALSE(state.turn_running);
    EXPECT_FALSE(exited());
}

TEST_F(FakeAgentFixture, KeysNeverReachTheChatOrTheLog) {
    const std::string key = "sk-ant-secret-key-1234";
    ASSERT_TRUE(state.secret_store->write("claude-code/anthropic-api-key", key).has_value());
    state.saved_key_providers.insert("anthropic");
    use_claude(R"(read -r msg
echo '{"type":"system","subtype":"init","session_id":"s","model":"m","apiKeySource":"none"}'
echo '{"type":"result","is_error":true,"result":"bad key sk-ant-secret-key-1234"}'
cat > /dev/null
)");
    send("go");
    const auto lines = poll_until([&] { return !state.turn_running; });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Claude Code's turn ended with an error: bad key <API key>");
    EXPECT_EQ(read_file(*state.chat_folder / (*state.chat_id + ".json")).find(key), std::string::npos);
}

TEST_F(FakeAgentFixture, NewChatForgetsTheSessionButKeepsEdits) {
    use_claude("cat > /dev/null");
    send("go");
    state.edits.push_back(AgentEdit{workspace / "Foo.lua", "x"});
    state.chat_approvals.insert("edits");
    start_new_chat(state);
    EXPECT_FALSE(state.session.has_value());
    EXPECT_TRUE(state.transcript.empty());
    EXPECT_TRUE(state.chat_approvals.empty());
    EXPECT_EQ(state.chat_generation, 1u);
    EXPECT_EQ(state.edits.size(), 1u);
}

}  // namespace
}  // namespace skv
