/*
 * Pins both directions of the line protocol: JSON lines from the agent become AgentEvent values,
 * and SKV's messages, replies and requests become one line of JSON text. The reading tests go
 * through decode, and a line may give no event, one or several. The model probe reads a whole
 * output text instead, and usage_note turns a turn's figures into display text. No state passes
 * from one test to the next.
 */
#include "skv/app/agent/claude_stream.h"

#include <gtest/gtest.h>

#include "skv/core/json_text_reader.h"

namespace skv {
namespace {

// The text must be valid JSON: EXPECT_TRUE records a parse failure but doesn't return, and the
// value is read right after it.
std::vector<AgentEvent> decode(std::string_view text) {
    auto value = parse_json_text(text);
    EXPECT_TRUE(value.has_value()) << text;
    return decode_claude_line(*value);
}

TEST(ClaudeStream, DecodesSessionTextAndToolLines) {
    auto events = decode(R"({"type":"system","subtype":"init","session_id":"s1","model":"m","apiKeySource":"none"})");
    // Asserted, not expected, because indexing an empty vector is undefined. std::get then checks
    // the kind of event as well, as it throws on any other alternative.
    ASSERT_EQ(events.size(), 1u);
    const auto& started = std::get<agent_event::SessionStarted>(events[0]);
    EXPECT_EQ(started.session_id, "s1");
    EXPECT_EQ(started.api_key_source, "none");

    events = decode(R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"hi"}}})");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<agent_event::TextDelta>(events[0]).text, "hi");

    // Three blocks give two events: the text block adds none, as text arrives through text_delta
    // lines. The second tool has no input member and still gives an event, with a null input.
    events = decode(R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"a","name":"Edit","input":{"x":1}},{"type":"text","text":"t"},{"type":"tool_use","id":"b","name":"Read"}]}})");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<agent_event::ToolInput>(events[0]).id, "a");
    EXPECT_TRUE(std::get<agent_event::ToolInput>(events[1]).input.is_null());

    // The blocks of a result are joined by a line break, and an image leaves a placeholder in its
    // position.
    events = decode(R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"a","content":[{"type":"text","text":"a"},{"type":"image"}],"is_error":true}]}})");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<agent_event::ToolResult>(events[0]).output, "a\n[image]");
    EXPECT_TRUE(std::get<agent_event::ToolResult>(events[0]).is_error);
}

// The last literal is valid JSON but no object: an unexpected shape gives an empty list, not a
// failure.
TEST(ClaudeStream, IgnoresLinesThatCarryNoEvent) {
    for (const char* line : {
             R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"thinking_delta"}}})",
             R"({"type":"stream_event","event":{"type":"content_block_start","content_block":{"type":"text"}}})",
             R"({"type":"system","subtype":"other"})",
             R"({"type":"control_response","response":{}})",
             R"({"type":"assistant","message":{"content":[{"type":"text","text":"t"}]}})",
             R"([1,2])",
         })
        EXPECT_TRUE(decode(line).empty()) << line;
}

TEST(ClaudeStream, ResultLineGivesUsageOnlyWhenReported) {
    auto events = decode(R"({"type":"result","is_error":true,"result":"bad"})");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<agent_event::TurnEnded>(events[0]).text, "bad");
    EXPECT_TRUE(std::get<agent_event::TurnEnded>(events[0]).is_error);

    // Usage comes before TurnEnded. Counts that aren't whole numbers from zero up, here -1 and
    // 3.5, read as 0 without spoiling the 7 beside them.
    events = decode(R"({"type":"result","total_cost_usd":0.05,"duration_ms":4200,"usage":{"input_tokens":-1,"output_tokens":3.5,"cache_read_input_tokens":7}})");
    ASSERT_EQ(events.size(), 2u);
    const TurnUsage usage = std::get<agent_event::Usage>(events[0]).usage;
    EXPECT_EQ(usage.input_tokens, 0u);
    EXPECT_EQ(usage.output_tokens, 0u);
    EXPECT_EQ(usage.cache_read_tokens, 7u);
    EXPECT_EQ(usage.cost_usd, 0.05);
    EXPECT_EQ(usage.duration_ms, 4200u);
    EXPECT_FALSE(std::get<agent_event::TurnEnded>(events[1]).is_error);
}

TEST(ClaudeStream, ControlRequestsBecomePermissionOrRefusal) {
    auto events = decode(R"({"type":"control_request","request_id":"r1","request":{"subtype":"can_use_tool","tool_name":"Edit","input":{"file_path":"a"}}})");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<agent_event::PermissionRequest>(events[0]).tool_name, "Edit");
    // Subtypes other than can_use_tool keep their name, which a refusal line can then quote.
    events = decode(R"({"type":"control_request","request_id":"r2","request":{"subtype":"hook_callback"}})");
    EXPECT_EQ(std::get<agent_event::ControlRequest>(events[0]).subtype, "hook_callback");
}

// Sorted keys let whole lines be compared as text. The line break inside the message is escaped,
// so the message can't split into two lines, and the returned text has no line break at its end.
TEST(ClaudeStream, WritesCompactLinesWithSortedKeys) {
    EXPECT_EQ(claude_user_message_line("hi \"x\"\n"),
              R"({"message":{"content":"hi \"x\"\n","role":"user"},"type":"user"})");
    JsonObject input;
    input.set("file_path", "a.lua");
    EXPECT_EQ(claude_allow_line("r1", JsonValue(input)),
              R"({"response":{"request_id":"r1","response":{"behavior":"allow","updatedInput":{"file_path":"a.lua"}},"subtype":"success"},"type":"control_response"})");
    // A denial is still a success response, with the decision in behavior; the refusal below is
    // the one that uses the error subtype.
    EXPECT_EQ(claude_deny_line("r1", "no"),
              R"({"response":{"request_id":"r1","response":{"behavior":"deny","message":"no"},"subtype":"success"},"type":"control_response"})");
    EXPECT_EQ(claude_refuse_control_line("r2", "hook"),
              R"({"response":{"error":"SKV doesn't answer hook","request_id":"r2","subtype":"error"},"type":"control_response"})");
    EXPECT_EQ(claude_models_request_line(),
              R"({"request":{"subtype":"initialize"},"request_id":"skv-models","type":"control_request"})");
}

TEST(ClaudeStream, ModelProbeTakesFirstResponseWithModels) {
    // The noise and the response without models are passed over, the third line is taken and
    // "late" is never reached. Of its four entries, those with an empty or absent value are
    // dropped, leaving default and opus; the 3 among the effort levels is skipped too.
    const std::string output =
        "noise\n"
        R"({"type":"control_response","response":{"response":{}}})" "\r\n"
        R"({"type":"control_response","response":{"response":{"models":[{"value":"default","description":"Best","supportedEffortLevels":["low",3,"high"]},{"value":""},{"displayName":"x"},{"value":"opus","displayName":"Opus"}]}}})" "\n"
        R"({"type":"control_response","response":{"response":{"models":[{"value":"late"}]}}})" "\n";
    const auto models = parse_claude_models(output);
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0].supported_effort_levels, (std::vector<std::string>{"low", "high"}));
    EXPECT_EQ(models[1].display_name, "Opus");
    EXPECT_TRUE(parse_claude_models("").empty());
}

TEST(ClaudeStream, UsageNoteJoinsItsPieces) {
    TurnUsage usage;
    usage.input_tokens = 12345;
    usage.output_tokens = 678;
    // Cache reads and writes are shown as one sum, 4000 + 5000 = 9,000, and 4200 ms as 4.2 s.
    usage.cache_read_tokens = 4000;
    usage.cache_write_tokens = 5000;
    usage.duration_ms = 4200;
    usage.cost_usd = 0.05;
    EXPECT_EQ(usage_note(usage), "12,345 in · 678 out · 9,000 cached · 4.2 s · ≈ $0.05");
    // Figures that were never set leave out their piece and its separator.
    TurnUsage small;
    small.input_tokens = 1234;
    small.output_tokens = 56;
    EXPECT_EQ(usage_note(small), "1,234 in · 56 out");
}

}  // namespace
}  // namespace skv
