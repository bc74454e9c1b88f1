/*
 * Applies the user's choice of agent, model and effort to an AgentState, and builds the menus and
 * labels that show it. The code splits on whether the agent id has a row in the ACP table. With a
 * row, menus come from the config options held in the state and a change is sent to the running
 * session; without one, the agent counts as Claude, its lists come from claude_models, and a
 * change ends the session with a notice. Picks are kept in model_picks under the agent's key, and
 * for Claude the pick is stored before the session ends.
 */
#include "skv/app/agent/agent_choice.h"

#include <algorithm>

#include "skv/app/agent/agent_chat_session.h"
#include "skv/app/agent/agent_probe.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

// An option with an empty choice list is passed over, so callers treat it the same as a missing
// one. The pointer leads into state.config_options and holds only while that list is unchanged.
const ConfigOption* option_of(const AgentState& state, std::string_view category) {
    for (const ConfigOption& option : state.config_options)
        if (option.category == category && !option.choices.empty()) return &option;
    return nullptr;
}

bool is_claude(const AgentState& state) { return find_acp_agent(state.agent_id) == nullptr; }

// Ids without a table row all fold to "claude", so switching between two such ids doesn't count as
// a change of agent.
std::string key_of(std::string_view id) {
    const AcpAgent* row = find_acp_agent(id);
    return row ? std::string(row->id) : "claude";
}

}  // namespace

// Gives nullopt only for an ACP agent with no usable model option. Claude gets a menu even when
// claude_models is empty, since the default and a free entry are still offered.
std::optional<ModelMenu> model_menu(const AgentState& state) {
    ModelMenu menu;
    if (!is_claude(state)) {
        const ConfigOption* option = option_of(state, "model");
        if (!option) return std::nullopt;
        for (const ConfigChoice& choice : option->choices)
            menu.models.push_back(ModelMenuEntry{choice.value, choice.name, choice.description});
        menu.current = option->current_value;
        return menu;
    }
    for (const ClaudeModel& model : state.claude_models) {
        // The "default" entry lends its description to the default row instead of becoming a model
        // row, because having no model picked is stored as an empty optional.
        if (model.value == "default")
            menu.default_label = model.description;
        else
            menu.models.push_back(ModelMenuEntry{model.value, model.display_name, model.description});
    }
    menu.current = model_pick_for_agent(state, "claude").model;
    menu.offers_default = true;
    menu.offers_other = true;
    return menu;
}

void set_coding_agent(AgentState& state, std::string_view id) {
    // The keys must be compared before agent_id is overwritten below. Choosing the same agent
    // again keeps the chat.
    if (key_of(state.agent_id) != key_of(id)) start_new_chat(state);
    state.agent_id = id;
}

// An empty pick is erased rather than stored, so an entry in model_picks means that a model or an
// effort was picked.
void store_model_pick(AgentState& state, const ModelPick& pick) {
    const std::string key = agent_key(state);
    if (!pick.model && !pick.effort)
        state.model_picks.erase(key);
    else
        state.model_picks[key] = pick;
}

// Does nothing without a session, or when the session speaks another protocol. A failed write
// isn't reported, and callers store the pick either way.
void set_config_option_now(AgentState& state, std::string_view config_id, std::string_view value) {
    if (!state.session) return;
    auto* client = std::get_if<AcpClient>(&state.session->protocol);
    if (!client) return;
    if (auto line = send_set_config_option(*client, config_id, value)) (void)write_agent_line(state.session->child, *line);
}

void set_agent_model(AgentState& state, std::optional<std::string_view> model) {
    std::optional<std::string> wanted;
    // A blank name means no model: " opus " becomes "opus", and a string of spaces becomes
    // nullopt.
    if (model && !unicode::trim(*model).empty()) wanted = std::string(unicode::trim(*model));
    ModelPick pick = model_pick_for_agent(state, agent_key(state));
    if (is_claude(state)) {
        // Choosing the model already picked must not end the running session.
        if (pick.model == wanted) return;
        pick.model = wanted;
        // Levels differ between models, so an effort the new model lacks is dropped. With "high"
        // picked and a new model that offers only "low" and "medium", the effort goes back to
        // nullopt.
        if (pick.effort) {
            const auto levels = effort_levels(state.claude_models, pick.model);
            if (std::find(levels.begin(), levels.end(), *pick.effort) == levels.end()) pick.effort.reset();
        }
        store_model_pick(state, pick);
        std::string label = "Default";
        if (wanted) {
            label = *wanted;
            // A model id that matches no listed entry is shown as it was entered.
            for (const ClaudeModel& entry : state.claude_models)
                if (entry.value == *wanted && !entry.display_name.empty()) label = entry.display_name;
        }
        end_claude_session(state, "The model is now " + label + ".");
        return;
    }
    // Clearing the model has no effect for an ACP agent. A real choice is stored even when there
    // is no option or session to send it to.
    if (!wanted) return;
    if (const ConfigOption* option = option_of(state, "model")) set_config_option_now(state, option->id, *wanted);
    pick.model = wanted;
    store_model_pick(state, pick);
}

void set_agent_effort(AgentState& state, std::optional<std::string_view> effort) {
    const std::optional<std::string> wanted = effort ? std::optional<std::string>(std::string(*effort)) : std::nullopt;
    ModelPick pick = model_pick_for_agent(state, agent_key(state));
    if (is_claude(state)) {
        if (pick.effort == wanted) return;
        pick.effort = wanted;
        store_model_pick(state, pick);
        std::string label = "Default";
        if (const auto choices = effort_choices(state); choices && wanted) {
            label = *wanted;
            for (const ConfigChoice& choice : choices->choices)
                if (choice.value == *wanted && !choice.name.empty()) label = choice.name;
        }
        end_claude_session(state, "The effort is now " + label + ".");
        return;
    }
    if (!wanted) return;
    if (const ConfigOption* option = option_of(state, "thought_level")) set_config_option_now(state, option->id, *wanted);
    pick.effort = wanted;
    store_model_pick(state, pick);
}

std::optional<std::string> current_model_label(const AgentState& state) {
    if (!state.session_model) return std::nullopt;
    const ModelPick pick = model_pick_for_agent(state, agent_key(state));
    // Effort is shown only for Claude with a session: model "opus" with effort "high" reads "opus
    // · high".
    if (is_claude(state) && state.session && pick.effort) return *state.session_model + " · " + *pick.effort;
    return state.session_model;
}

std::optional<ConfigOption> effort_choices(const AgentState& state) {
    if (!is_claude(state)) {
        if (const ConfigOption* option = option_of(state, "thought_level")) return *option;
        return std::nullopt;
    }
    // Claude reports no such option here, so one is built from the picked model's levels in the
    // same shape an ACP agent's option has, and callers can handle both alike.
    const ModelPick pick = model_pick_for_agent(state, "claude");
    const auto levels = effort_levels(state.claude_models, pick.model);
    if (levels.empty()) return std::nullopt;
    ConfigOption option;
    option.id = "effort";
    option.name = "Effort";
    option.category = "thought_level";
    // An empty current value stands for no effort picked.
    option.current_value = pick.effort.value_or("");
    for (const std::string& level : levels) option.choices.push_back(ConfigChoice{level, level, ""});
    return option;
}

}  // namespace skv
