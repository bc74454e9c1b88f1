/*
 * Checks how picks of a coding agent and model change an AgentState, and what the model menu,
 * model label and transcript rows then show. Tests build a fresh state with new_agent_state and
 * set its fields by hand, so no agent process is involved. Setters write picks under the agent's
 * id in model_picks, which the assertions read back.
 */
#include "skv/app/agent/agent_choice.h"

#include <gtest/gtest.h>

#include "skv/app/agent/agent_chat_session.h"
#include "skv/app/agent/agent_prompts.h"

namespace skv {
namespace {

TEST(AgentChoice, ClaudeModelChangeStoresThePickAndDropsUnofferedEffort) {
    AgentState state = new_agent_state("");
    state.claude_models = {{"default", "Default", "", "", {"low"}}, {"opus", "Opus", "", "", {"high"}}};
    state.model_picks["claude"] = ModelPick{std::nullopt, std::string("low")};
    // The id is trimmed to "opus". The stored effort "low" goes because opus offers just "high".
    set_agent_model(state, "  opus ");
    EXPECT_EQ(state.model_picks["claude"], (ModelPick{std::string("opus"), std::nullopt}));
    set_agent_model(state, std::nullopt);
    // With neither model nor effort left, the entry is erased, not kept empty. contains() matters
    // here, as operator[] would insert the key.
    EXPECT_FALSE(state.model_picks.contains("claude"));
    EXPECT_TRUE(state.transcript.empty());  // no session: nothing to end
}

TEST(AgentChoice, SwitchingBetweenClaudeIdsKeepsTheChat) {
    AgentState state = new_agent_state("");
    state.transcript.push_back(TranscriptEntry::notice("kept"));
    set_coding_agent(state, "claude");
    EXPECT_EQ(state.transcript.size(), 1u);
    set_coding_agent(state, "codex");
    EXPECT_TRUE(state.transcript.empty());
    EXPECT_EQ(state.agent_id, "codex");
    set_agent_model(state, "gpt");  // no session option yet: stored for the next session
    EXPECT_EQ(state.model_picks["codex"].model, "gpt");
}

TEST(AgentChoice, ModelLabelShowsEffortOnlyForARunningClaudeSession) {
    AgentState state = new_agent_state("");
    EXPECT_EQ(current_model_label(state), std::nullopt);
    state.session_model = "opus";
    state.model_picks["claude"] = ModelPick{std::nullopt, std::string("high")};
    // The stored effort "high" stays out of the label because no session is running.
    EXPECT_EQ(current_model_label(state), "opus");
}

TEST(AgentChoice, ModelMenuOffersClaudeModelsOrTheSessionOption) {
    AgentState state = new_agent_state("");
    state.claude_models = {{"default", "Default", "Best for most", "", {}}, {"opus", "Opus", "Big", "", {}}};
    auto claude = model_menu(state);
    ASSERT_TRUE(claude.has_value());
    // The "default" entry becomes the default label, by its description instead of its name, which
    // leaves opus as the one listed model.
    EXPECT_EQ(claude->default_label, "Best for most");
    ASSERT_EQ(claude->models.size(), 1u);
    EXPECT_TRUE(claude->offers_other);
    state.agent_id = "gemini";
    EXPECT_FALSE(model_menu(state).has_value());
    state.config_options = {ConfigOption{"m", "Model", "model", "a", {{"a", "A", ""}}}};
    EXPECT_EQ(model_menu(state)->current, "a");
}

TEST(AgentChoice, GroupsStepsUnderTheirTurn) {
    AgentState state = new_agent_state("");
    ToolCall call;
    call.id = "1";
    state.transcript = {TranscriptEntry::user("go"), TranscriptEntry::tool_call(call), TranscriptEntry::assistant("between"),
                        TranscriptEntry::tool_call(call), TranscriptEntry::assistant("final")};
    state.turn_running = true;
    const auto rows = group_transcript_rows(state);
    // The three rows are "go", the steps and "final". The text "between" joins the group because a
    // tool call follows it, while the closing text stands alone even during a running turn. The
    // group's index 1 is its first entry's place in the transcript.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].is_group);
    EXPECT_TRUE(rows[1].is_group);
    EXPECT_EQ(rows[1].entries.size(), 3u);
    EXPECT_EQ(rows[1].index, 1u);
    EXPECT_TRUE(rows[1].running);
    EXPECT_EQ(rows[2].entries[0].text, "final");
}

}  // namespace
}  // namespace skv
