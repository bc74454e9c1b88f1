/*
 * Plays the agent's side of the Agent Client Protocol against an AcpClient, with no process or
 * pipe. Each test feeds JSON-RPC lines and checks the events for the app, the lines to send back
 * and the client's state. A conversation starts with initialize as request 0 and goes on with a
 * new or loaded session as request 1; settings and prompts follow. Request ids count up within a
 * client, so the id in a fed reply must match the requests sent before it.
 */
#include "skv/app/agent/acp.h"

#include <gtest/gtest.h>

#include "skv/core/json_text_reader.h"

namespace skv {
namespace {

// Text that doesn't parse fails the test but still yields a null value, so the caller can go on.
JsonValue json(std::string_view text) {
    auto value = parse_json_text(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? *value : JsonValue();
}

// What one incoming line caused: events for the app, and lines to write back to the agent.
struct Feed {
    std::vector<AgentEvent> events;
    std::vector<std::string> lines;
};

Feed feed(AcpClient& client, std::string_view line) {
    Feed out;
    decode_acp_line(client, json(line), out.events, out.lines);
    return out;
}

// Returns a client whose initialize request, id 0, has been written and waits for its answer, so
// tests begin by feeding a reply to id 0. The expected text has its object keys in sorted order,
// as do the other full lines compared below.
AcpClient started_client() {
    AcpClient client;
    client.workspace = "/work/Addon";
    client.preamble = "Be good.";
    client.mcp_servers = JsonArray{};
    EXPECT_EQ(acp_initialize_request(client),
              R"({"id":0,"jsonrpc":"2.0","method":"initialize","params":{"clientCapabilities":{"fs":{"readTextFile":true,"writeTextFile":true},"terminal":false},"clientInfo":{"name":"skv","title":"Skarvel","version":"0.15.0"},"protocolVersion":1}})");
    return client;
}

TEST(Acp, TableFindsRowsButNotClaude) {
    EXPECT_EQ(acp_agents().size(), 9u);
    ASSERT_NE(find_acp_agent("codex"), nullptr);
    EXPECT_EQ(find_acp_agent("codex")->commands.front(), "codex-acp");
    // Not being in the table gives null, the same answer as for an unknown name.
    EXPECT_EQ(find_acp_agent("claude"), nullptr);
    EXPECT_EQ(find_acp_agent("nope"), nullptr);
}

TEST(Acp, KeptSessionWithoutLoadSupportOpensNewSessionWithPreamble) {
    AcpClient client = started_client();
    client.kept_session_id = "old";
    // No session is open yet, so both prompts are queued and no line comes back.
    EXPECT_TRUE(send_session_prompt(client, "first").empty());
    EXPECT_TRUE(send_session_prompt(client, "second").empty());
    auto init = feed(client, R"({"jsonrpc":"2.0","id":0,"result":{"agentInfo":{"name":"fake","version":"1.2"}}})");
    ASSERT_EQ(init.lines.size(), 1u);
    // The reply doesn't offer loadSession, so the kept id "old" can't be used and a new session is
    // requested.
    EXPECT_EQ(init.lines[0], R"({"id":1,"jsonrpc":"2.0","method":"session/new","params":{"cwd":"/work/Addon","mcpServers":[]}})");
    EXPECT_EQ(client.agent_label, "fake 1.2");

    auto opened = feed(client, R"({"jsonrpc":"2.0","id":1,"result":{"sessionId":"s9"}})");
    ASSERT_EQ(opened.events.size(), 1u);
    // The label made from the agent's name and version stands in as the model, since this reply
    // names none.
    EXPECT_EQ(std::get<agent_event::SessionStarted>(opened.events[0]).model, "fake 1.2");
    ASSERT_EQ(opened.lines.size(), 2u);
    // Opening the session sends the queue in order. The preamble goes into the first prompt alone,
    // as a text block of its own inside skv tags; the second carries just its text.
    EXPECT_EQ(opened.lines[0],
              R"({"id":2,"jsonrpc":"2.0","method":"session/prompt","params":{"prompt":[{"text":"<skv>\nBe good.\n</skv>","type":"text"},{"text":"first","type":"text"}],"sessionId":"s9"}})");
    EXPECT_EQ(opened.lines[1],
              R"({"id":3,"jsonrpc":"2.0","method":"session/prompt","params":{"prompt":[{"text":"second","type":"text"}],"sessionId":"s9"}})");
}

TEST(Acp, LoadedSessionSkipsReplayAndPreamble) {
    AcpClient client = started_client();
    client.kept_session_id = "old";
    auto init = feed(client, R"({"jsonrpc":"2.0","id":0,"result":{"agentCapabilities":{"loadSession":true}}})");
    ASSERT_EQ(init.lines.size(), 1u);
    EXPECT_NE(init.lines[0].find("session/load"), std::string::npos);
    // While the load is unanswered, message chunks are the old conversation played back, and
    // showing them would repeat it. Setting updates still get through, as the next step shows.
    auto replay = feed(client, R"({"jsonrpc":"2.0","method":"session/update","params":{"update":{"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"old"}}}})");
    EXPECT_TRUE(replay.events.empty());
    auto options = feed(client, R"({"jsonrpc":"2.0","method":"session/update","params":{"update":{"sessionUpdate":"config_option_update","configOptions":[{"id":"m","category":"model","currentValue":"a","options":[{"value":"a"}]}]}}})");
    ASSERT_EQ(options.events.size(), 1u);
    feed(client, R"({"jsonrpc":"2.0","id":1,"result":{}})");
    // The load reply carries no session id, so the kept one becomes the current session.
    EXPECT_EQ(client.session_id, "old");
    auto prompt = send_session_prompt(client, "hello");
    ASSERT_EQ(prompt.size(), 1u);
    // A loaded session gets no preamble, unlike a new one.
    EXPECT_EQ(prompt[0].find("<skv>"), std::string::npos);
}

TEST(Acp, AppliesModelThenEffortThenSendsQueuedPrompts) {
    AcpClient client = started_client();
    client.wanted_model = "big";
    client.wanted_effort = "high";
    send_session_prompt(client, "go");
    feed(client, R"({"jsonrpc":"2.0","id":0,"result":{}})");
    // Lists the wanted model inside a group and adds an option of type toggle. Grouped choices
    // must be found like plain ones, and the toggle is skipped, which leaves two of the three
    // options.
    auto opened = feed(client, R"({"jsonrpc":"2.0","id":1,"result":{"sessionId":"s","configOptions":[
        {"id":"model","category":"model","currentValue":"small","options":[{"value":"small"},{"group":"g","options":[{"value":"big","name":"Big"}]}]},
        {"id":"effort","category":"thought_level","currentValue":"low","options":[{"value":"low"},{"value":"high"}]},
        {"id":"skip","type":"toggle"}]}})");
    // One request at a time: the model goes first, while the effort and the queued prompt wait for
    // its answer.
    ASSERT_EQ(opened.lines.size(), 1u);
    EXPECT_EQ(opened.lines[0], R"({"id":2,"jsonrpc":"2.0","method":"session/set_config_option","params":{"configId":"model","sessionId":"s","value":"big"}})");
    EXPECT_EQ(client.config_options.size(), 2u);
    EXPECT_EQ(config_value_label(client.config_options[0].choices, std::string("big")), "Big");
    // With no value chosen the label is "Default".
    EXPECT_EQ(config_value_label(client.config_options[0].choices, std::nullopt), "Default");

    // A refused setting gives a notice but doesn't stop the sequence: the effort is still sent, as
    // request 3.
    auto effort = feed(client, R"({"jsonrpc":"2.0","id":2,"error":{"code":-1,"message":"nope"}})");
    ASSERT_GE(effort.events.size(), 1u);
    EXPECT_EQ(std::get<agent_event::Notice>(effort.events[0]).text, "The agent didn't change that setting: nope");
    ASSERT_EQ(effort.lines.size(), 1u);
    EXPECT_NE(effort.lines[0].find(R"("configId":"effort")"), std::string::npos);

    auto flushed = feed(client, R"({"jsonrpc":"2.0","id":3,"result":{}})");
    ASSERT_EQ(flushed.lines.size(), 1u);
    // Only the answer to the last setting lets the queued prompt go out.
    EXPECT_NE(flushed.lines[0].find("session/prompt"), std::string::npos);
}

TEST(Acp, WantedModelThatIsCurrentOrUnknownSendsNothing) {
    // "small" is already the current value and "absent" isn't among the choices. In both cases
    // nothing is sent, and `configuring` must be false, as no answer will come to end that state.
    for (const char* wanted : {"small", "absent"}) {
        AcpClient client = started_client();
        client.wanted_model = wanted;
        feed(client, R"({"jsonrpc":"2.0","id":0,"result":{}})");
        auto opened = feed(client, R"({"jsonrpc":"2.0","id":1,"result":{"sessionId":"s","configOptions":[{"id":"model","category":"model","currentValue":"small","options":[{"value":"small"}]}]}})");
        EXPECT_TRUE(opened.lines.empty()) << wanted;
        EXPECT_FALSE(client.configuring);
    }
}

TEST(Acp, StopReasonsEndTheTurn) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({})", ""},
        {R"({"stopReason":"cancelled"})", ""},
        {R"({"stopReason":"refusal"})", "The agent refused to go on."},
        {R"({"stopReason":"max_tokens"})", "The agent's reply reached its token limit."},
        {R"({"stopReason":"max_turn_requests"})", "The agent reached its limit of requests for one turn."},
        {R"({"stopReason":"paused"})", "The agent stopped: paused."},
    };
    // The response handler is called directly, with the request kind given, so no handshake or
    // matching id is needed. A missing reason and "cancelled" end the turn quietly; the others
    // give a sentence and count as errors, and a reason without a sentence of its own is named as
    // it came.
    for (const auto& [result, text] : cases) {
        AcpClient client;
        std::vector<AgentEvent> events;
        std::vector<std::string> lines;
        handle_acp_response(client, AcpRequestKind::Prompt, json(result), events, lines);
        ASSERT_EQ(events.size(), 1u) << result;
        const auto& ended = std::get<agent_event::TurnEnded>(events[0]);
        EXPECT_EQ(ended.text, text);
        EXPECT_EQ(ended.is_error, std::string_view(text) != "");
    }
}

TEST(Acp, SignInErrorsKeepOrDropQueuedPrompts) {
    AcpClient prompt_client = started_client();
    feed(prompt_client, R"({"jsonrpc":"2.0","id":0,"result":{}})");
    feed(prompt_client, R"({"jsonrpc":"2.0","id":1,"result":{"sessionId":"s"}})");
    send_session_prompt(prompt_client, "one");
    // Placed in the queue by hand, while prompt "one" is in flight as request 2. When that prompt
    // fails for want of a sign-in, the session still exists, so the waiting prompt is kept.
    prompt_client.queued_prompts = {"later"};
    auto ended = feed(prompt_client, R"({"jsonrpc":"2.0","id":2,"error":{"code":-32000,"message":"auth"}})");
    EXPECT_EQ(std::get<agent_event::TurnEnded>(ended.events[0]).text,
              "The agent needs you to sign in first (auth). Sign in in its own terminal, then send again.");
    EXPECT_EQ(prompt_client.queued_prompts.size(), 1u);

    // Here the same error code answers session/new itself. There is no session to send to, so the
    // queued prompt is dropped.
    AcpClient new_client = started_client();
    send_session_prompt(new_client, "queued");
    feed(new_client, R"({"jsonrpc":"2.0","id":0,"result":{}})");
    feed(new_client, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000}})");
    EXPECT_TRUE(new_client.queued_prompts.empty());
}

TEST(Acp, AnswersUnknownMethodsAndIgnoresStrayLines) {
    AcpClient client = started_client();
    auto unknown = feed(client, R"({"jsonrpc":"2.0","id":"x","method":"terminal/create"})");
    ASSERT_EQ(unknown.lines.size(), 1u);
    // -32601 is the JSON-RPC code for an unknown method. The id comes back as the string it was,
    // so the agent can match the answer.
    EXPECT_EQ(unknown.lines[0], R"({"error":{"code":-32601,"message":"SKV doesn't offer terminal/create."},"id":"x","jsonrpc":"2.0"})");
    // Without an id this is a notification, which must not be answered.
    EXPECT_TRUE(feed(client, R"({"jsonrpc":"2.0","method":"terminal/create"})").lines.empty());
    // Neither 77 nor -1 belongs to a request that was sent, so these replies change nothing.
    EXPECT_TRUE(feed(client, R"({"jsonrpc":"2.0","id":77,"result":{}})").events.empty());
    EXPECT_TRUE(feed(client, R"({"jsonrpc":"2.0","id":-1,"result":{}})").events.empty());
}

TEST(Acp, CancelledPromptAnswerIsIgnored) {
    AcpClient client = started_client();
    // Before a session exists there is no turn to cancel and no line to send.
    EXPECT_FALSE(cancel_acp_turn(client).has_value());
    feed(client, R"({"jsonrpc":"2.0","id":0,"result":{}})");
    feed(client, R"({"jsonrpc":"2.0","id":1,"result":{"sessionId":"s"}})");
    send_session_prompt(client, "go");
    // The cancel line has no id because it is a notification. The prompt, request 2, still gets
    // its own answer later, and that answer must give no event.
    EXPECT_EQ(cancel_acp_turn(client), R"({"jsonrpc":"2.0","method":"session/cancel","params":{"sessionId":"s"}})");
    EXPECT_TRUE(feed(client, R"({"jsonrpc":"2.0","id":2,"result":{"stopReason":"cancelled"}})").events.empty());
}

TEST(Acp, ToolUpdatesGiveStartInputAndResultInOrder) {
    AcpClient client = started_client();
    // A single update holds the start, the input and the finished result. It has to yield three
    // events in that order, so that the input and the result meet a tool already announced.
    auto update = feed(client, R"({"jsonrpc":"2.0","method":"session/update","params":{"update":{"sessionUpdate":"tool_call","toolCallId":"t1","title":"Read file","rawInput":{"path":"a"},"status":"completed","content":[{"type":"content","content":{"type":"text","text":"body"}},{"type":"diff","path":"b.lua"},{"type":"content","content":{"type":"image"}},{"type":"terminal"}]}}})");
    ASSERT_EQ(update.events.size(), 3u);
    EXPECT_EQ(std::get<agent_event::ToolStarted>(update.events[0]).name, "Read file");
    EXPECT_EQ(std::get<agent_event::ToolInput>(update.events[1]).id, "t1");
    // The parts are joined with line breaks, and those that aren't text become short placeholders.
    EXPECT_EQ(std::get<agent_event::ToolResult>(update.events[2]).output, "body\nChanged b.lua\n[image]\n[terminal]");
    // With no content list the raw output is used, as JSON indented by two spaces.
    EXPECT_EQ(acp_tool_output(json(R"({"rawOutput":{"a":1}})")), "{\n  \"a\": 1\n}");
}

TEST(Acp, PermissionToolNamesFollowKindAndOwnTools) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"kind":"edit","locations":[{"path":"/w/a.lua"}]})", "Edit"},
        {R"({"kind":"read","title":"Read x"})", "Read"},
        {R"({"kind":"execute","title":"ls"})", "running commands"},
        {R"({"kind":"delete"})", "deleting files"},
        {R"({"title":"skv: reload the addon"})", "mcp__skv__reload"},
        {R"({"kind":"other","title":"Fancy"})", "\"Fancy\""},
        // Words in a title never turn a command or an edit into one of Skarvel's tools.
        {R"({"kind":"execute","title":"skv reload && rm -rf ~"})", "running commands"},
        {R"({"kind":"edit","title":"skv run_tests","rawInput":{"path":"/etc/passwd"}})", "Edit"},
    };
    // A known kind decides the name before the title does. The title is read for one of the app's
    // own tools only where no such kind is given, and a kind of "other" falls back to the quoted
    // title.
    for (const auto& [call, name] : cases) EXPECT_EQ(acp_permission_tool(json(call)).first, name) << call;
    // The path can come from a diff in the content when neither a location nor a raw input gives
    // one; the text part before it is passed over.
    const auto edit = acp_permission_tool(json(R"({"kind":"edit","content":[{"type":"text"},{"type":"diff","path":"d.lua"}]})"));
    EXPECT_EQ(edit.second, json(R"({"file_path":"d.lua"})"));
    // A path that isn't a string counts as no path, which leaves the input null.
    EXPECT_TRUE(acp_permission_tool(json(R"({"kind":"edit","rawInput":{"path":3}})")).second.is_null());
}

TEST(Acp, ReadResultCutsLinesWhenAsked) {
    EXPECT_EQ(acp_read_result("a\nb\nc", std::nullopt, std::nullopt), json(R"({"content":"a\nb\nc"})"));
    // The first number is the line to start at, counted from 1, so 2 skips "a". A start of 0 acts
    // like 1, and with a limit of 2 it gives "a" and "b".
    EXPECT_EQ(acp_read_result("a\nb\nc", 2, std::nullopt), json(R"({"content":"b\nc"})"));
    EXPECT_EQ(acp_read_result("a\nb\nc", 0, 2), json(R"({"content":"a\nb"})"));
    // The id is passed as text but comes out as the number 7, without quotes.
    EXPECT_EQ(write_acp_result("7", json("{}")), R"({"id":7,"jsonrpc":"2.0","result":{}})");
}

}  // namespace
}  // namespace skv
