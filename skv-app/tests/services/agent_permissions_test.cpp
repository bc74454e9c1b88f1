/*
 * Plays agents and developer against one AgentState and checks who may do what. File edits arrive
 * as events through apply_agent_event and are answered over the session child's input, while tool
 * calls pass through gate_agent_tool_call, which lets them run, answers them or holds them.
 * Whatever has to wait becomes a card in pending_prompts, and answer_permission_prompt settles it
 * by number. The choice made there decides how far an allowance reaches: one call, a chat, a
 * connection or a workspace. The order of calls matters throughout, since a settled card leaves
 * the list and shifts the ones behind it.
 */
#include "skv/app/agent/agent_permissions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/piped_child.h"
#include "skv/app/agent/agent_prompts.h"
#include "skv/core/json_text_reader.h"
#include "temp_folder.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using skv::testing::read_file;
using skv::testing::TempFolder;

// The text has to be valid JSON, because the parse result is dereferenced straight away.
JsonValue json(std::string_view text) { return *parse_json_text(text); }

// An agent state whose session is a child that records every line it is sent.
struct PermissionFixture : ::testing::Test {
    // Declared first and so destroyed last: the child owned by state writes into this folder.
    TempFolder temp;
    fs::path addon;
    AgentState state = new_agent_state("");
    std::vector<std::string> lines;

    PermissionFixture() {
        fs::create_directories(temp.path() / "Addon");
        // The folder is created first because canonical fails on a path that doesn't exist.
        // Resolving links here lets the paths built from addon match resolved ones, even where the
        // temporary folder is reached through a link.
        addon = fs::canonical(temp.path() / "Addon");
        temp.write("Addon/Foo.lua", "old\n");
        state.session_folder = addon;
    }

    // Starts the same recording child for both protocols; acp decides only which wire format the
    // answers are written in.
    void open_session(bool acp) {
        const std::string sink = (temp.path() / "sent").string();
        auto child = spawn_agent_child(
            AgentCommand{test::built_program("skv-test-child").string(), {"cat-into:" + sink}, {}, ""});
        ASSERT_TRUE(child.has_value());
        // The child is moved in, so the session owns the process from here on. The session starts
        // with the Claude protocol, and the next line replaces it when the test wants ACP.
        state.session.emplace(AgentSession{std::move(*child), ClaudeProtocol{true}});
        if (acp) state.session->protocol = AcpClient{};
    }

    // Everything the session's child was sent, once its input is closed.
    std::vector<std::string> sent() {
        // Closing the input lets the child finish, and waiting for its exit makes sure that the
        // file is complete before it is read. Nothing sent after this can be recorded, so a test
        // calls it once, after the last answer it wants to see.
        state.session->child.process->close_stdin();
        // The limit turns a child that hangs into a failed comparison instead of a test run that
        // doesn't end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!drain_agent_lines(state.session->child).exit && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::vector<std::string> out;
        std::string text = read_file(temp.path() / "sent");
        // Splits at line ends and keeps no unfinished tail: "a\nb\nc" gives a and b.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(text.substr(start, end - start));
        return out;
    }

    void request(std::string id, std::string tool, std::string_view input) {
        // The false is the flag that the exit test below varies as stopped; it says that the user
        // didn't stop the agent.
        apply_agent_event(state, agent_event::PermissionRequest{std::move(id), std::move(tool), json(input)}, false, lines);
    }

    std::vector<std::string> notices() const {
        std::vector<std::string> out;
        for (const TranscriptEntry& entry : state.transcript)
            if (entry.kind == TranscriptEntry::Kind::Notice) out.push_back(entry.text);
        return out;
    }
};

TEST_F(PermissionFixture, AskModePromptsAndAllowForChatResolvesTheOthers) {
    open_session(false);
    request("r1", "Edit", R"({"file_path":"Foo.lua"})");
    request("r2", "Write", R"({"file_path":"Bar.lua"})");
    request("r3", "Read", "null");
    // Two cards for three requests: the Read was answered at once, which is also why r3 comes
    // first among the answers below.
    ASSERT_EQ(state.pending_prompts.size(), 2u);
    EXPECT_EQ(state.pending_prompts[0].title, "Edit Foo.lua");
    EXPECT_EQ(state.pending_prompts[1].title, "Write Bar.lua");
    EXPECT_EQ(state.pending_prompts[0].detail, "{\n  \"file_path\": \"Foo.lua\"\n}");
    // Both edits are of the same kind, so the answer to the first card settles the second one too.
    answer_permission_prompt(state, state.pending_prompts[0].number, PromptChoice::AllowForChat);
    EXPECT_TRUE(state.pending_prompts.empty());
    // No card waits any more, so this answer finds nothing to settle and logs nothing.
    EXPECT_TRUE(answer_permission_prompt(state, 1, PromptChoice::Deny).empty());
    request("r4", "Edit", R"({"file_path":"Foo.lua"})");  // approved for the chat now
    const auto answers = sent();
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_NE(answers[0].find(R"("request_id":"r3")"), std::string::npos);
    EXPECT_NE(answers[1].find(R"("request_id":"r1","response":{"behavior":"allow")"), std::string::npos);
    EXPECT_NE(answers[2].find(R"("request_id":"r2","response":{"behavior":"allow")"), std::string::npos);
    EXPECT_NE(answers[3].find(R"("request_id":"r4","response":{"behavior":"allow")"), std::string::npos);
    // An entry is added per allowed edit, duplicates included: Foo.lua for r1, Bar.lua for r2 and
    // Foo.lua again for r4.
    EXPECT_EQ(state.allowed_edit_paths.size(), 3u);
}

TEST_F(PermissionFixture, DeniedEditTellsClaudeCodeInLowerCase) {
    open_session(false);
    request("r1", "Edit", R"({"file_path":"Foo.lua"})");
    const auto logged = answer_permission_prompt(state, state.pending_prompts[0].number, PromptChoice::Deny);
    // The log and the notice keep the title's capitals; the message to the agent puts the title
    // into lower case to fit inside a sentence, file name included.
    EXPECT_EQ(logged, (std::vector<std::string>{"The user denied Claude Code's request: Edit Foo.lua"}));
    EXPECT_EQ(notices(), (std::vector<std::string>{"Denied: Edit Foo.lua."}));
    // The whole line is compared, so the order of keys counts: they come out sorted within each
    // object.
    EXPECT_EQ(sent(), (std::vector<std::string>{
                          R"({"response":{"request_id":"r1","response":{"behavior":"deny","message":"The user denied this: edit foo.lua. Carry on without it, or ask them about it."},"subtype":"success"},"type":"control_response"})"}));
}

TEST_F(PermissionFixture, UnsavedChangesTurnAnAllowIntoARefusal) {
    open_session(false);
    request("r1", "Edit", R"({"file_path":"Foo.lua"})");
    // The file gets its unsaved changes while the card is already waiting. The rule must therefore
    // be checked when the answer comes, since a check at the request alone would let the edit
    // overwrite them.
    state.unsaved_files.push_back(addon / "Foo.lua");
    answer_permission_prompt(state, state.pending_prompts[0].number, PromptChoice::AllowOnce);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_TRUE(notices()[0].starts_with("Refused Edit: The user has unsaved changes to Foo.lua"));
    const auto answers = sent();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0].find(R"("behavior":"deny","message":"The user has unsaved changes to Foo.lua)"), std::string::npos);
    // A refused edit must leave no record, although the developer's choice was to allow it.
    EXPECT_TRUE(state.edits.empty());
}

TEST_F(PermissionFixture, PlanOnlyRefusesEditsAndStateChangingTools) {
    open_session(false);
    state.mode = AgentMode::PlanOnly;
    request("r1", "Edit", R"({"file_path":"Foo.lua"})");
    // The session's permission request for one of SKV's own tools is allowed even in this mode.
    // The refusal happens at the gate, when the call itself arrives on a connection.
    request("r2", "mcp__skv__reload", "null");
    const auto reload = gate_agent_tool_call(state, 3, R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"reload"}})");
    EXPECT_EQ(reload.kind, ToolGateResult::Kind::Answer);
    // The refusal is a normal result marked isError, carrying the call's own id 9, so the agent
    // reads the reason as the tool's output.
    EXPECT_EQ(reload.answer,
              R"({"id":9,"jsonrpc":"2.0","result":{"content":[{"text":"The user has SKV's Agent panel in Plan only mode, so SKV's tools that change its state don't run: say what you would run and why.","type":"text"}],"isError":true}})");
    // The same tool can be harmless or not depending on its action: list runs here, while load is
    // held in the next test.
    const auto list = gate_agent_tool_call(state, 3, R"({"id":1,"method":"tools/call","params":{"name":"scenario","arguments":{"action":"list"}}})");
    EXPECT_EQ(list.kind, ToolGateResult::Kind::Run);
    // Four requests leave two notices: the allowed permission request r2 and the list call add
    // none.
    EXPECT_EQ(notices(), (std::vector<std::string>{"Plan only: Edit wasn't allowed.", "Plan only: reload the addon didn't run."}));
    const auto answers = sent();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_NE(answers[0].find("Plan only mode, so files aren't edited"), std::string::npos);
    EXPECT_NE(answers[1].find(R"("behavior":"allow")"), std::string::npos);
}

TEST_F(PermissionFixture, GateHoldsStateChangingToolsUntilAnswered) {
    // This mode covers file edits; tools that change state are still held below.
    state.mode = AgentMode::AutoAcceptEdits;
    state.listener = ToolListenerAddress{1, "t"};
    state.tools_workspace = addon;
    // Text that isn't JSON is no tool call the gate can judge, so it passes on instead of waiting
    // for an answer.
    EXPECT_EQ(gate_agent_tool_call(state, 2, "not json").kind, ToolGateResult::Kind::Run);
    EXPECT_EQ(gate_agent_tool_call(state, 2, R"({"id":1,"method":"tools/call","params":{"name":"dev_log"}})").kind,
              ToolGateResult::Kind::Run);
    const std::string run_lua = R"({"id":2,"method":"tools/call","params":{"name":"run_lua","arguments":{"code":"x"}}})";
    const std::string scenario = R"({"id":3,"method":"tools/call","params":{"name":"scenario","arguments":{"action":"load"}}})";
    EXPECT_EQ(gate_agent_tool_call(state, 2, run_lua).kind, ToolGateResult::Kind::Hold);
    EXPECT_EQ(gate_agent_tool_call(state, 2, scenario).kind, ToolGateResult::Kind::Hold);
    ASSERT_EQ(state.pending_prompts.size(), 2u);
    EXPECT_EQ(state.pending_prompts[0].title, "Run Lua in the addon's runtime");
    // Settling the first card removes it, so the scenario card moves to position 0 and the next
    // line answers that one.
    answer_permission_prompt(state, state.pending_prompts[0].number, PromptChoice::AllowForWorkspace);
    answer_permission_prompt(state, state.pending_prompts[0].number, PromptChoice::Deny);
    // A call enters held_tool_requests when it is allowed, not while its card waits, and it keeps
    // its line so that it can be run. A denied call goes to tool_answers with the refusal text
    // instead.
    ASSERT_EQ(state.held_tool_requests.size(), 1u);
    EXPECT_EQ(state.held_tool_requests[0].line, run_lua);
    ASSERT_EQ(state.tool_answers.size(), 1u);
    EXPECT_NE(state.tool_answers[0].line.find("The user denied this: load or save a scenario profile."), std::string::npos);
    // Approvals are filed under the workspace's absolute path, so changing tools_workspace below
    // is enough to make the same tool ask again.
    EXPECT_EQ(state.workspace_approvals[absolute_path_text(addon)], (std::set<std::string>{"run_lua"}));
    EXPECT_EQ(gate_agent_tool_call(state, 2, run_lua).kind, ToolGateResult::Kind::Run);
    state.tools_workspace = temp.path();  // another workspace asks again
    EXPECT_EQ(gate_agent_tool_call(state, 2, run_lua).kind, ToolGateResult::Kind::Hold);
}

// "Allow for this workspace" is kept for the workspace whoever asked: an
// agent of the developer's own, with no session in the Agent panel, or the
// panel's own agent, each under the folder it works in.
TEST_F(PermissionFixture, AWorkspaceAllowanceIsKeptWhicheverAgentAsked) {
    const std::string run_lua = R"({"id":2,"method":"tools/call","params":{"name":"run_lua","arguments":{"code":"x"}}})";
    // The cases vary who asks: whether the panel has a session, and whether the asking connection
    // is the panel's own.
    struct Case {
        std::string name;
        bool panel_session;
        std::uint64_t connection;
        bool panel_connection;
    };
    const Case cases[] = {
        {"a relayed agent, no session in the panel", false, 3, false},
        {"a relayed agent beside the panel's session", true, 3, false},
        {"the panel's own agent", true, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, because an approval left from the one before would turn the
        // first Hold into a Run.
        AgentState fresh = new_agent_state("");
        fresh.listener = ToolListenerAddress{1, "t", "p"};
        fresh.tools_workspace = addon;
        if (c.panel_session) fresh.session_folder = addon;
        if (c.panel_connection) fresh.panel_connections.insert(c.connection);
        ASSERT_EQ(gate_agent_tool_call(fresh, c.connection, run_lua).kind, ToolGateResult::Kind::Hold);
        // Connection 8 is a second agent whose card of the same kind has to wait beside the first.
        ASSERT_EQ(gate_agent_tool_call(fresh, 8, run_lua).kind, ToolGateResult::Kind::Hold);
        answer_permission_prompt(fresh, fresh.pending_prompts.at(0).number, PromptChoice::AllowForWorkspace);
        EXPECT_EQ(fresh.workspace_approvals[absolute_path_text(addon)], (std::set<std::string>{"run_lua"}));
        // The other agent's waiting card of the kind is answered with it, and
        // every agent there runs the call from now on.
        EXPECT_TRUE(fresh.pending_prompts.empty());
        // Both released calls are here, though one answer was given: the first agent's and
        // connection 8's.
        EXPECT_EQ(fresh.held_tool_requests.size(), 2u);
        EXPECT_EQ(gate_agent_tool_call(fresh, c.connection, run_lua).kind, ToolGateResult::Kind::Run);
        // Connection 9 hasn't asked before, so this Run can come only from the workspace's
        // approval.
        EXPECT_EQ(gate_agent_tool_call(fresh, 9, run_lua).kind, ToolGateResult::Kind::Run);
    }
    // A window without a workspace keeps nothing: the answer is for this call.
    AgentState bare = new_agent_state("");
    ASSERT_EQ(gate_agent_tool_call(bare, 3, run_lua).kind, ToolGateResult::Kind::Hold);
    answer_permission_prompt(bare, bare.pending_prompts.at(0).number, PromptChoice::AllowForWorkspace);
    EXPECT_TRUE(bare.workspace_approvals.empty());
    // The call that was answered still goes through, but nothing is remembered, so the same call
    // is held again below.
    EXPECT_EQ(bare.held_tool_requests.size(), 1u);
    EXPECT_EQ(gate_agent_tool_call(bare, 3, run_lua).kind, ToolGateResult::Kind::Hold);
}

// The Agent panel's own agent gets a new process and connection after Stop
// or a change of model, effort or key, while its chat goes on: its
// allowance for this chat lasts until New chat, and covers none of the
// agents that connect with the window's own token.
TEST_F(PermissionFixture, APanelAgentsChatAllowanceOutlivesItsConnection) {
    state.listener = ToolListenerAddress{1, "t", "p"};
    const std::string reload = R"({"id":1,"method":"tools/call","params":{"name":"reload"}})";
    // Membership in panel_connections is what marks a connection as the panel's own agent.
    state.panel_connections.insert(3);
    ASSERT_EQ(gate_agent_tool_call(state, 3, reload).kind, ToolGateResult::Kind::Hold);
    answer_permission_prompt(state, state.pending_prompts.at(0).number, PromptChoice::AllowForChat);
    // For the panel's agent the approval is stored with the chat and not with connection 3, so it
    // survives the withdrawal that follows.
    EXPECT_EQ(state.chat_approvals, (std::set<std::string>{"reload"}));
    withdraw_tool_calls_of(state, 3);
    state.panel_connections.insert(4);
    EXPECT_EQ(gate_agent_tool_call(state, 4, reload).kind, ToolGateResult::Kind::Run);
    // Connection 5 isn't in panel_connections, so the chat's approval doesn't reach it.
    EXPECT_EQ(gate_agent_tool_call(state, 5, reload).kind, ToolGateResult::Kind::Hold);
    start_new_chat(state);
    state.panel_connections.insert(6);
    // Connection 6 is the panel's own, yet it has to ask: New chat has emptied the approvals.
    EXPECT_EQ(gate_agent_tool_call(state, 6, reload).kind, ToolGateResult::Kind::Hold);
}

// An allowance for this chat is the developer's answer to one agent: another
// agent that reaches the tools with the token asks for itself, while an
// allowance for the workspace covers every agent there.
TEST_F(PermissionFixture, AnAllowanceForThisChatCoversOnlyTheConnectionThatGotIt) {
    state.listener = ToolListenerAddress{1, "t"};
    const std::string reload = R"({"id":1,"method":"tools/call","params":{"name":"reload"}})";
    const std::string run_lua = R"({"id":2,"method":"tools/call","params":{"name":"run_lua","arguments":{"code":"x"}}})";
    ASSERT_EQ(gate_agent_tool_call(state, 3, reload).kind, ToolGateResult::Kind::Hold);
    // A repeated call gets a card of its own; cards aren't merged, so three calls give three.
    ASSERT_EQ(gate_agent_tool_call(state, 3, reload).kind, ToolGateResult::Kind::Hold);
    ASSERT_EQ(gate_agent_tool_call(state, 4, reload).kind, ToolGateResult::Kind::Hold);
    ASSERT_EQ(state.pending_prompts.size(), 3u);
    answer_permission_prompt(state, state.pending_prompts[0].number, PromptChoice::AllowForChat);
    // The answer covered connection 3's other card; connection 4's still waits.
    EXPECT_EQ(state.held_tool_requests.size(), 2u);
    ASSERT_EQ(state.pending_prompts.size(), 1u);
    EXPECT_EQ(prompt_connection(state.pending_prompts[0]), 4u);
    EXPECT_EQ(gate_agent_tool_call(state, 3, reload).kind, ToolGateResult::Kind::Run);
    // The approval is for one tool as well as one connection: reload was allowed, run_lua wasn't.
    EXPECT_EQ(gate_agent_tool_call(state, 3, run_lua).kind, ToolGateResult::Kind::Hold);
    EXPECT_EQ(gate_agent_tool_call(state, 5, reload).kind, ToolGateResult::Kind::Hold);
    // Connection 3 isn't the panel's, so its approval is kept under the connection and the chat's
    // own set stays empty.
    EXPECT_TRUE(state.chat_approvals.empty());

    // The workspace's allowance answers every agent's waiting card of its kind.
    state.tools_workspace = addon;
    // Three cards wait now: reload from 4, run_lua from 3 and reload from 5. Allowing the first
    // for the workspace settles both reloads and leaves run_lua.
    const std::uint64_t fours = state.pending_prompts[0].number;
    answer_permission_prompt(state, fours, PromptChoice::AllowForWorkspace);
    EXPECT_EQ(state.pending_prompts.size(), 1u);  // run_lua of connection 3
    EXPECT_EQ(gate_agent_tool_call(state, 6, reload).kind, ToolGateResult::Kind::Run);

    // A connection that has gone takes its allowances with it; New chat takes all.
    withdraw_tool_calls_of(state, 3);
    EXPECT_FALSE(state.connection_approvals.contains(3));
    ASSERT_EQ(gate_agent_tool_call(state, 7, run_lua).kind, ToolGateResult::Kind::Hold);
    // The withdrawal took connection 3's waiting card along with its approvals, so position 0 now
    // holds connection 7's.
    answer_permission_prompt(state, state.pending_prompts[0].number, PromptChoice::AllowForChat);
    EXPECT_EQ(gate_agent_tool_call(state, 7, run_lua).kind, ToolGateResult::Kind::Run);
    start_new_chat(state);
    // Connection 7 is still there, so it is New chat that ended its allowance.
    EXPECT_EQ(gate_agent_tool_call(state, 7, run_lua).kind, ToolGateResult::Kind::Hold);
}

// The session's own file edits have no connection: their allowance stays the chat's.
TEST_F(PermissionFixture, AnEditAllowedForThisChatStaysAllowedForTheChat) {
    open_session(false);
    request("r1", "Edit", R"({"file_path":"Foo.lua"})");
    answer_permission_prompt(state, state.pending_prompts[0].number, PromptChoice::AllowForChat);
    EXPECT_EQ(state.chat_approvals, (std::set<std::string>{"edits"}));
    // Asked without a connection, is_approved answers for the session itself.
    EXPECT_TRUE(is_approved(state, "edits"));
    // The same chat's agent through a connection of its own, not another agent.
    state.panel_connections.insert(9);
    EXPECT_TRUE(is_approved(state, "edits", 9));
    // Connection 10 belongs to another agent, which the chat's approval must not cover.
    EXPECT_FALSE(is_approved(state, "edits", 10));
}

TEST(ToolClientNames, ComeFromTheInitializeRequestAsOnePrintableLine) {
    // params is pasted into the request as raw JSON; an empty name means that the client stays
    // unnamed.
    struct Case {
        std::string params;
        std::optional<std::string> name;
    };
    // A title wins over a name unless it is blank. Blanks at the ends are trimmed, and control
    // characters and line separators are dropped without a space in their place, so "two\nlines"
    // becomes "twolines". A longer name is cut to 40 characters and an ellipsis: 45 letters give
    // 40 and "…". A name that isn't text counts as missing.
    const Case cases[] = {
        {R"({"clientInfo":{"name":"my-client","version":"1.0"}})", "my-client"},
        {R"({"clientInfo":{"name":"my-client","title":"My Client"}})", "My Client"},
        {R"({"clientInfo":{"name":"my-client","title":"  "}})", "my-client"},
        {R"({"clientInfo":{"name":"  spaced  "}})", "spaced"},
        {R"({"clientInfo":{"name":"two\nlines\u0007\u2028"}})", "twolines"},
        {R"({"clientInfo":{"name":")" + std::string(45, 'a') + R"("}})", std::string(40, 'a') + "…"},
        {R"({"clientInfo":{"name":7}})", std::nullopt},
        {R"({"clientInfo":{}})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        AgentState state = new_agent_state("");
        note_tool_client(state, 2, R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":)" + c.params + "}");
        // The 2 in the held call is the connection that noted its client above; the name is looked
        // up through it.
        const PermissionPrompt held{"run_lua", "Run Lua in the addon's runtime", "", prompt_reply::HeldToolCall{"", 1, 2}, 1};
        EXPECT_EQ(prompt_asker_name(state, held, "Claude"), c.name) << c.params;
    }
    AgentState state = new_agent_state("");
    note_tool_client(state, 2, R"({"id":0,"method":"initialize","params":{"clientInfo":{"name":"first"}}})");
    // Only an initialize request names the client; a later one renames it.
    note_tool_client(state, 2, R"({"id":1,"method":"ping","params":{"clientInfo":{"name":"initialize"}}})");
    // The ping carries the word initialize as its client's name, so a search for that word
    // anywhere in the line would rename the client. The method is what has to match.
    EXPECT_EQ(state.tool_client_names.at(2), "first");
    note_tool_client(state, 2, R"({"id":2,"method":"initialize","params":{"clientInfo":{"name":"second"}}})");
    EXPECT_EQ(state.tool_client_names.at(2), "second");
    // The session's own requests are its agent's; another connection's is unnamed.
    const PermissionPrompt edit{"edits", "Edit Foo.lua", "", prompt_reply::ClaudeCodeEdit{}, 1};
    EXPECT_EQ(prompt_asker_name(state, edit, "Claude"), "Claude");
    const PermissionPrompt other{"reload", "Reload the addon", "", prompt_reply::HeldToolCall{"", 1, 3}, 2};
    EXPECT_EQ(prompt_asker_name(state, other, "Claude"), std::nullopt);
    withdraw_tool_calls_of(state, 2);
    // The name goes with the connection, so a later connection can't inherit it.
    EXPECT_TRUE(state.tool_client_names.empty());
}

TEST_F(PermissionFixture, ADenialNamesTheToolClientThatAsked) {
    state.listener = ToolListenerAddress{1, "t"};
    note_tool_client(state, 3, R"({"id":0,"method":"initialize","params":{"clientInfo":{"name":"inspector"}}})");
    const std::string reload = R"({"id":1,"method":"tools/call","params":{"name":"reload"}})";
    ASSERT_EQ(gate_agent_tool_call(state, 3, reload).kind, ToolGateResult::Kind::Hold);
    ASSERT_EQ(gate_agent_tool_call(state, 4, reload).kind, ToolGateResult::Kind::Hold);
    // Cards are settled in the order they came: first connection 3, which gave its name, then
    // connection 4, which didn't and is called "an agent".
    std::vector<std::string> denied = answer_permission_prompt(state, state.pending_prompts[0].number, PromptChoice::Deny);
    const std::vector<std::string> unnamed =
        answer_permission_prompt(state, state.pending_prompts[0].number, PromptChoice::Deny);
    denied.insert(denied.end(), unnamed.begin(), unnamed.end());
    EXPECT_EQ(denied, (std::vector<std::string>{"The user denied inspector's request: Reload the addon",
                                                "The user denied an agent's request: Reload the addon"}));
}

TEST_F(PermissionFixture, AcpCommandIsRefusedWithTheRejectOptionOrCancelled) {
    open_session(true);
    auto& client = std::get<AcpClient>(state.session->protocol);
    // The options must be in place before the request event, because a refusal is sent by choosing
    // one of the ids the agent offered. They are filed under the request's id as text, while the
    // answer carries it as a number.
    client.permission_options["7"] = json(R"([{"optionId":"y","kind":"allow_once"},{"optionId":"n","kind":"reject_always"}])").as_array();
    client.permission_options["8"] = json(R"([{"optionId":"y","kind":"allow_once"}])").as_array();
    request("7", "running commands", "null");
    request("8", "running commands", "null");
    // Running commands is refused outright: no card is answered in this test, yet both requests
    // get their reply.
    EXPECT_EQ(notices()[0], "Refused running commands: SKV's Agent panel doesn't allow running commands.");
    // Request 7 offers a reject option, so its id n is selected. Request 8 offers nothing but an
    // allowance, so the refusal is sent as cancelled.
    EXPECT_EQ(sent(), (std::vector<std::string>{R"({"id":7,"jsonrpc":"2.0","result":{"outcome":{"optionId":"n","outcome":"selected"}}})",
                                                R"({"id":8,"jsonrpc":"2.0","result":{"outcome":{"outcome":"cancelled"}}})"}));
}

TEST_F(PermissionFixture, AcpWritesFollowTheModeAndTheFileRules) {
    open_session(true);
    auto write = [&](std::string id, std::string path) {
        apply_agent_event(state, agent_event::WriteTextFile{std::move(id), std::move(path), "text"}, false, lines);
    };
    // A path outside the addon's folder is refused before the mode matters, so it leaves no card
    // and the next write's is the first.
    write("1", "../Out.lua");
    write("2", "New.lua");  // Ask: waits
    ASSERT_EQ(state.pending_prompts.size(), 1u);
    EXPECT_EQ(state.pending_prompts[0].title, "Write New.lua");
    // With ACP the write is carried out by SKV itself, so allowing it has to create the file as
    // well as send the reply.
    answer_permission_prompt(state, state.pending_prompts[0].number, PromptChoice::AllowOnce);
    state.mode = AgentMode::PlanOnly;
    write("3", "Plan.lua");
    const auto answers = sent();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_NE(answers[0].find("only edits files in the addon's folder"), std::string::npos);
    // An allowed write is answered with an empty result, a refused one with an error whose message
    // gives the reason.
    EXPECT_EQ(answers[1], R"({"id":2,"jsonrpc":"2.0","result":{}})");
    EXPECT_NE(answers[2].find(R"("code":-32603,"message":"The user has SKV's Agent panel in Plan only mode)"), std::string::npos);
    EXPECT_EQ(read_file(addon / "New.lua"), "text");
    EXPECT_FALSE(fs::exists(addon / "Plan.lua"));
    EXPECT_FALSE(fs::exists(temp.path() / "Out.lua"));
}

TEST_F(PermissionFixture, PlanOnlyRefusesAWriteAllowedBeforeAndTurnEndForgetsAllowances) {
    open_session(true);
    // The path is already allowed, as if a card had been answered before the mode changed. Plan
    // only must win over that.
    state.allowed_edit_paths.push_back(addon / "Allowed.lua");
    state.mode = AgentMode::PlanOnly;
    apply_agent_event(state, agent_event::WriteTextFile{"1", "Allowed.lua", "text"}, false, lines);
    EXPECT_FALSE(fs::exists(addon / "Allowed.lua"));
    const std::vector<std::string> answers = sent();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0].find("Plan only mode"), std::string::npos);

    state.mode = AgentMode::Ask;
    apply_agent_event(state, agent_event::TurnEnded{"done", false}, false, lines);
    // Allowed paths last for one turn, so an edit in the next turn can't rely on them.
    EXPECT_TRUE(state.allowed_edit_paths.empty());
}

TEST_F(PermissionFixture, ExitNoticeDependsOnCodeAndStop) {
    // A case holds the exit code, the error output, whether the user stopped the agent, and the
    // expected notices. The notice quotes the last line once the final line end is removed:
    // "x\nboom\r\n" gives boom, while "a\n\n" still ends in an empty line and gives nothing after
    // the colon. Code 0, a missing code or a stop by the user gives no notice.
    const std::tuple<std::optional<std::int32_t>, const char*, bool, std::vector<std::string>> cases[] = {
        {1, "x\nboom\r\n", false, {"Claude Code stopped (exit code 1): boom"}},
        {1, "", false, {"Claude Code stopped (exit code 1): no message"}},
        {-2, "a\n\n", false, {"Claude Code stopped (exit code -2): "}},
        {0, "boom", false, {}},
        {1, "boom", true, {}},
        {std::nullopt, "boom", false, {}},
    };
    for (const auto& [code, error, stopped, expected] : cases) {
        // notices() reads the whole transcript, so the notice of the case before has to go first.
        state.transcript.clear();
        // Set again for each case, so the check below shows that an exit ends the turn even when
        // it adds no notice.
        state.turn_running = true;
        apply_agent_event(state, agent_event::Exited{code, error}, stopped, lines);
        EXPECT_EQ(notices(), expected) << error;
        EXPECT_FALSE(state.turn_running);
    }
}

}  // namespace
}  // namespace skv
