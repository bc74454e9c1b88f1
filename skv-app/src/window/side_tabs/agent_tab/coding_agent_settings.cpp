/*
 * Draws the settings section for the coding agent: which agent to use, whether it was found, and
 * for Claude how it signs in and is billed. The app's model is only read here. Edits are made on
 * copies of its fields, compared with the model, and sent as commands through context.intents, so
 * a change shows once its command has run. Buttons that need those intents set flags in
 * SettingsRequests, which coding_agent_settings acts on after drawing. The one thing edited in
 * place is the key being typed, kept in CodingAgentSettingsState.
 */
#include "side_tabs/agent_tab/coding_agent_settings.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "panel/panel.h"
#include "panel/shown_items.h"
#include "platform/file_explorer.h"
#include "platform/platform_texts.h"
#include "skv/app/agent/acp.h"
#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_choice.h"
#include "skv/app/agent/agent_probe.h"
#include "skv/app/agent/claude_launch.h"
#include "skv/app/agent/provider_keys.h"
#include "skv/app/model/app.h"
#include "skv/app/model/settings_actions.h"
#include "skv/app/settings/user_prefs.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "theme/button_looks.h"
#include "theme/themed_widgets.h"

namespace skv {

namespace {

// These are private-use characters, so they appear as icons only in a font that defines them.
constexpr std::string_view kOpenPanelIcon = "\xEE\x85\xAC";  // U+E16C
constexpr std::string_view kTerminalIcon = "\xEE\xAB\xA8";   // U+EAE8
constexpr std::string_view kCheckIcon = "\xEE\x82\x94";      // U+E094
constexpr std::string_view kInstallIcon = "\xEE\x88\x8C";    // U+E20C
constexpr std::string_view kSaveKeyIcon = "\xEE\x89\x88";    // U+E248
constexpr std::string_view kRemoveIcon = "\xEE\x92\xA6";     // U+E4A6
constexpr std::string_view kClaudeSetupPage = "https://docs.anthropic.com/en/docs/claude-code/setup";
constexpr std::string_view kClaudeConsole = "https://console.anthropic.com";
// A function and not a constant, because the name of the secret store is asked from the platform
// at run time.
std::string key_kept_note() {
    return "SKV keeps the key only in " + std::string(platform::secret_store_name()) +
           " and gives it only to Claude Code. It's never shown, logged, or written to SKV's files.";
}

void dim_note(std::string_view text) { themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText, text, true); }
void amber_note(std::string_view text) { themed_label({FontFamily::Proportional, 12.5f}, palette::kWarning, text, true); }
void small_label(std::string_view text) { themed_label({FontFamily::Proportional, 11.5f}, palette::kFaintText, text); }
void body_label(std::string_view text) { themed_label({FontFamily::Proportional, 12.5f}, palette::kText, text, true); }

// Refers to the item drawn just before the call. The length is passed along because a string_view
// need not end in a null.
void settings_tip(std::string_view text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

// Whole pixels between 80 and 220: room for 150.7 gives 150, room for 600 gives 220, and room for
// 40 still gives 80.
float combo_width() { return std::clamp(std::floor(ImGui::GetContentRegionAvail().x), 80.0f, 220.0f); }

// The buttons' requests, carried out after the whole section is drawn.
struct SettingsRequests {
    // Flags and not counts, since several places may set the same one and it is carried out once
    // per frame.
    bool check_again = false;
    bool open_terminal = false;
    bool open_panel = false;
    // Where the host keeps what the section showed, if it keeps it.
    ShownItems* shown = nullptr;
};

// The buttons of a row, each beside the one before while the row holds it,
// else on a line of its own, and cut to the line when even that is too
// narrow: none runs under the scroll bar.
struct ButtonRow {
    // Not owned, and null when the host keeps no record; the buttons are then drawn without being
    // recorded.
    ShownItems* shown = nullptr;
    bool first = true;

    // Draws the button as well as reporting its click, so it has to be called in each frame in
    // which the button should be visible. Callers must not let a short-circuit skip it.
    bool operator()(std::string_view icon, std::string_view label) {
        const ButtonStyle look = secondary_button_style();
        // The room is tested with the natural width, before the button is cut to the line. The
        // first button has none before it to sit beside.
        if (!first) same_line_if_room(styled_button_natural_width(icon, label, look));
        first = false;
        const Response response = styled_button_within(icon, label, look);
        if (shown != nullptr) shown->control(std::string(label), response.rect, true);
        return response.clicked;
    }
};

bool text_field(const char* id, const char* hint, std::string& text, ImGuiInputTextFlags flags = 0) {
    // ImGui reads a width of zero as the default and a negative one as a distance from the right
    // edge, so a field without room gets one pixel instead.
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x, 1.0f));
    // ImGui edits the string's own buffer. Its size is the capacity plus one for the terminating
    // null, so a string of capacity 15 is offered as 16 bytes.
    return ImGui::InputTextWithHint(
        id, hint, text.data(), text.capacity() + 1, flags | ImGuiInputTextFlags_CallbackResize,
        [](ImGuiInputTextCallbackData* data) {
            // ImGui calls this when the text's length has to be applied to the string. resize may
            // move the characters to a new block, so Buf must be pointed at them again or ImGui
            // would write to the old one.
            auto* owned = static_cast<std::string*>(data->UserData);
            owned->resize(static_cast<std::size_t>(data->BufTextLen));
            data->Buf = owned->data();
            return 0;
        },
        &text);
}

std::string_view provider_key_label(KeyProvider provider) {
    return provider == KeyProvider::AmazonBedrock ? "Bedrock API key" : "API key";
}

// Edits the provider, regions and project, and takes in a key. There is no save button for the
// settings: the first frame in which a copy differs from the model sends them.
void provider_part(PanelContext& context, const AgentState& agent, CodingAgentSettingsState& state, ShownItems* shown) {
    // Copied afresh in each frame, so the comparison at the end is against what the model holds
    // now.
    KeyProvider provider = agent.key_provider;
    std::string bedrock_region = agent.bedrock_region;
    std::string vertex_region = agent.vertex_region;
    std::string vertex_project = agent.vertex_project;

    small_label("Provider");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(combo_width());
    const std::string current(provider_label(provider));
    if (ImGui::BeginCombo("##skv_claude_key_provider", current.c_str())) {
        for (KeyProvider choice : {KeyProvider::AnthropicApi, KeyProvider::AmazonBedrock, KeyProvider::GoogleVertexAi}) {
            const std::string label(provider_label(choice));
            if (ImGui::Selectable(label.c_str(), choice == provider)) provider = choice;
        }
        ImGui::EndCombo();
    }

    bool save = false;
    bool remove = false;
    // Tests the copy and not the model, so the fields below already follow a provider picked in
    // this same frame.
    if (provider == KeyProvider::GoogleVertexAi) {
        small_label("Project ID");
        text_field("##skv_vertex_project", "Your Google Cloud project", vertex_project);
        small_label("Region");
        text_field("##skv_vertex_region", "Claude Code's default", vertex_region);
        dim_note("Signs in with Google Cloud's application default credentials: run gcloud auth application-default "
                 "login once. SKV keeps no Google key.");
    } else {
        const bool saved = agent.saved_key_providers.contains(std::string(provider_id(provider).value_or("")));
        body_label(std::string(provider_key_label(provider)) +
                   (saved ? ": saved in " + std::string(platform::secret_store_name()) + "." : std::string(": none saved.")));
        // With EnterReturnsTrue the field reports the Enter key and not each edit, so typing alone
        // never saves a key.
        save = text_field("##skv_provider_key", saved ? "Paste a new key to replace it" : "Paste the key",
                          state.key_entry, ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue);
        ButtonRow button{shown};
        // The |= calls the button even when Enter has already set save; with || the button would
        // be missing for that frame.
        save |= button(kSaveKeyIcon, saved ? "Replace key" : "Save key");
        if (saved) remove = button(kRemoveIcon, "Remove key");
        if (provider == KeyProvider::AmazonBedrock) {
            small_label("Region");
            text_field("##skv_bedrock_region", "Claude Code's default", bedrock_region);
        } else {
            dim_note("A key from the Claude Console (" + std::string(kClaudeConsole) + ").");
        }
    }
    amber_note("Billed to this account at API prices, not to your Claude plan.");
    dim_note(key_kept_note());

    // A key typed for one provider must not be stored under another, so switching empties the
    // entry. This happens before the save below reads it.
    if (provider != agent.key_provider) state.key_entry.clear();
    std::string typed;
    // Takes the typed key and leaves the entry empty in one step, so the field is blank again
    // after a save.
    if (save) typed = std::exchange(state.key_entry, std::string());
    if (remove) state.key_entry.clear();
    const bool changed = provider != agent.key_provider || bedrock_region != agent.bedrock_region ||
                         vertex_region != agent.vertex_region || vertex_project != agent.vertex_project;
    // A frame without a click or an edit ends here; without this a command would be sent in each
    // frame.
    if (!save && !remove && !changed) return;
    // Saving a key, removing one and changing settings have separate flags because one frame can
    // bring more than one of them.
    ClaudeKeyChange change{.provider = provider,
                           .save_key = save,
                           .typed_key = std::move(typed),
                           .remove_key = remove,
                           .settings_changed = changed,
                           .bedrock_region = std::move(bedrock_region),
                           .vertex_region = std::move(vertex_region),
                           .vertex_project = std::move(vertex_project)};
    // The command owns the change, so it doesn't depend on this function's locals when it runs.
    context.intents.command([change = std::move(change)](App& app) { change_claude_key_settings(app, change); });
}

void agent_choice(PanelContext& context, const AgentState& agent) {
    const AcpAgent* effective = find_acp_agent(agent.agent_id);
    // An id that isn't in the table of ACP agents counts as Claude, both in the list and in the
    // comparison at the end.
    const std::string effective_id = effective ? std::string(effective->id) : "claude";
    small_label("Agent");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(combo_width());
    const std::string current = agent_name(agent);
    std::optional<std::string> picked;
    if (ImGui::BeginCombo("##skv_agent_choice", current.c_str())) {
        if (ImGui::Selectable("Claude Code", effective == nullptr)) picked = "claude";
        for (const AcpAgent& row : acp_agents()) {
            const bool found = std::any_of(agent.installed_agents.begin(), agent.installed_agents.end(),
                                           [&](const InstalledAgent& entry) { return entry.id == row.id; });
            std::string label(row.display_name);
            // While probe_results is set a probe is still running, so a missing agent isn't called
            // missing yet.
            if (!agent.probe_results && !found) label += " (not found)";
            // Keeps the entries' widget ids apart by agent, even if two display names were the
            // same.
            ImGui::PushID(std::string(row.id).c_str());
            // Compares addresses, so it relies on find_acp_agent pointing into the same table that
            // acp_agents walks.
            if (ImGui::Selectable(label.c_str(), effective == &row)) picked = std::string(row.id);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    // Picking the agent already in effect sends nothing.
    if (!picked || *picked == effective_id) return;
    context.intents.command([id = *picked](App& app) { choose_coding_agent(app, id); });
}

void acp_status(const AgentState& agent, const AcpAgent& row, bool offer_open_panel, SettingsRequests& requests) {
    ShownItems* shown = requests.shown;
    const std::string name(row.display_name);
    const auto found = std::find_if(agent.installed_agents.begin(), agent.installed_agents.end(),
                                    [&](const InstalledAgent& entry) { return entry.id == row.id; });
    // Tested first, so that the results of an earlier probe aren't presented as current while a
    // new one runs.
    if (agent.probe_results) {
        dim_note("Looking for coding agents…");
    } else if (found != agent.installed_agents.end()) {
        body_label(name + " found.");
        settings_tip(found->path);
        // Only the file name is shown, with the full path in the tooltip. A path of /opt/bin/tool
        // with the arguments --x and y reads as "tool --x y".
        std::string command = utf8_of_path(path_from_utf8(found->path).filename());
        // A name that is empty or isn't valid UTF-8 can't be displayed, so the first command
        // listed for the agent takes its place, or nothing if it lists none.
        if (command.empty() || !unicode::is_valid_utf8(command))
            command = row.commands.empty() ? std::string() : std::string(row.commands.front());
        // Appended piece by piece: " " + arg made GCC 12 warn of a copy
        // beyond any object's size in a Release build.
        for (std::string_view arg : row.args) {
            command += ' ';
            command += arg;
        }
        dim_note("SKV starts it as " + command +
                 " in the addon's folder. It uses its own sign-in and settings, which SKV never sees.");
        ButtonRow button{shown};
        if (offer_open_panel) requests.open_panel |= button(kOpenPanelIcon, "Open the Agent panel");
        if (row.signs_in_in_terminal) requests.open_terminal |= button(kTerminalIcon, "Open a terminal to sign in");
        requests.check_again |= button(kCheckIcon, "Check again");
    } else {
        body_label(name + " isn't on the PATH.");
        dim_note("SKV never installs agents: install it yourself, then check again.");
        ButtonRow button{shown};
        // Opened on the spot; the requests hold just what has to go through context.intents.
        if (button(kInstallIcon, "How to install")) platform::open_in_browser(row.docs_link);
        requests.check_again |= button(kCheckIcon, "Check again");
    }
    dim_note("It talks to SKV over the Agent Client Protocol. SKV asks before each edit and refuses its shell commands "
             "and changes outside the addon's folder.");
}

void sign_in_lines(const AgentState& agent, bool offer_open_panel, SettingsRequests& requests) {
    ShownItems* shown = requests.shown;
    const ClaudeSignIn& sign_in = agent.claude_status.sign_in;
    // Stays false for a sign-in that couldn't be read too, so the terminal button is offered in
    // that case as well as when nobody is signed in.
    bool signed_in = false;
    switch (sign_in.kind) {
    case ClaudeSignIn::Kind::NotSignedIn:
        body_label("Not signed in.");
        dim_note("Sign in in Claude Code's own terminal (type /login there). SKV checks again when you come back.");
        break;
    case ClaudeSignIn::Kind::SignedIn:
        signed_in = true;
        body_label("Signed in with " + describe_claude_login(sign_in) + ".");
        // The warning is left out only if both tests hold: the method is the Claude login, and the
        // provider is empty or firstParty. A firstParty provider with another method still gets
        // it.
        if (sign_in.auth_method != "claude.ai" || !(sign_in.api_provider.empty() || sign_in.api_provider == "firstParty"))
            amber_note("This sign-in isn't billed to a Claude plan.");
        break;
    case ClaudeSignIn::Kind::SignInUnknown: amber_note("Couldn't read the sign-in: " + sign_in.error); break;
    }
    ButtonRow button{shown};
    if (!signed_in) requests.open_terminal |= button(kTerminalIcon, "Open a terminal to sign in");
    if (signed_in && offer_open_panel) requests.open_panel |= button(kOpenPanelIcon, "Open the Agent panel");
    requests.check_again |= button(kCheckIcon, "Check again");
}

void claude_status(PanelContext& context, const AgentState& agent, CodingAgentSettingsState& state,
                   bool offer_open_panel, SettingsRequests& requests) {
    ShownItems* shown = requests.shown;
    small_label("How Claude connects");
    // Index 0 is the login and 1 the API key, so these numbers must follow the order of the
    // segments below.
    std::optional<std::size_t> selected = agent.use_api_key ? 1 : 0;
    const std::vector<Segment> segments = {
        {"Your Claude login", "", "Your own Claude Code sign-in, billed to your Claude plan"},
        {"API key", "", "A key SKV keeps in " + std::string(platform::secret_store_name()) + ", billed to that account"}};
    segmented_control_fill(segments, selected, {FontFamily::PlexSansMedium, 12}, {FontFamily::Proportional, 12});
    const bool use_api_key = selected == std::size_t{1};
    // Sent only on a difference. The rest of the function still reads agent.use_api_key, so the
    // part for the new choice appears once the command has changed the model.
    if (use_api_key != agent.use_api_key) {
        context.intents.command([use_api_key](App& app) { set_claude_uses_api_key(app, use_api_key); });
    }
    ImGui::Dummy(ImVec2(0, 4));
    // Shared by the two early returns, so the key settings can be edited while the probe runs or
    // when Claude Code isn't installed.
    const auto tail = [&] {
        if (agent.use_api_key) provider_part(context, agent, state, shown);
        else dim_note("Uses your Claude Code sign-in: SKV never sees your password or tokens, and your plan's limits apply.");
    };
    // Comes before the installed test, because during a probe the status may still be that of the
    // previous one.
    if (agent.probe_results) {
        dim_note("Looking for Claude Code…");
        tail();
        return;
    }
    if (agent.claude_status.kind != ClaudeStatus::Kind::Installed) {
        body_label("Claude Code isn't installed.");
        ButtonRow button{shown};
        if (button(kInstallIcon, "Install Claude Code")) platform::open_in_browser(kClaudeSetupPage);
        requests.check_again |= button(kCheckIcon, "Check again");
        tail();
        return;
    }
    body_label("Claude Code " + agent.claude_status.version.value_or("(version unknown)"));
    // Attaches to the version label above, so it must come before anything else is drawn.
    settings_tip(agent.claude_status.path);
    if (agent.use_api_key) {
        provider_part(context, agent, state, shown);
        if (coding_agent_ready(agent) && offer_open_panel) {
            ButtonRow button{shown};
            requests.open_panel |= button(kOpenPanelIcon, "Open the Agent panel");
            requests.check_again |= button(kCheckIcon, "Check again");
        }
        return;
    }
    sign_in_lines(agent, offer_open_panel, requests);
    dim_note("Uses your Claude Code sign-in: SKV never sees your password or tokens, and your plan's limits apply.");
}

}  // namespace

void coding_agent_settings(PanelContext& context, CodingAgentSettingsState& state, bool offer_open_panel,
                           ShownItems* shown) {
    const App& app = context.model;
    // Without agent state nothing is drawn, not even a note.
    if (!app.agent) return;
    const AgentState& agent = *app.agent;
    if (!agent.desktop) {
        dim_note("Only the desktop app runs a coding agent.");
        return;
    }
    // Pushed after the early returns, so it is always matched by the PopID below.
    ImGui::PushID("skv_coding_agents");
    // The first look at the section starts a probe by itself. Testing probe_results keeps later
    // frames from starting another while that one runs and the status is still unchecked.
    if (agent.claude_status.kind == ClaudeStatus::Kind::NotChecked && !agent.probe_results)
        context.intents.command([](App& model) { start_agent_probe(*model.agent); });
    agent_choice(context, agent);
    SettingsRequests requests;
    requests.shown = shown;
    // A known ACP agent gets its own status lines; any other id falls through to Claude, as in
    // agent_choice.
    if (const AcpAgent* row = find_acp_agent(agent.agent_id)) acp_status(agent, *row, offer_open_panel, requests);
    else claude_status(context, agent, state, offer_open_panel, requests);
    ImGui::PopID();

    // "Check again" isn't drawn while a probe runs, so a click here doesn't start a second one on
    // top of it. The probe changes the model, which is const in this function, hence the command.
    if (requests.check_again) context.intents.command([](App& model) { start_agent_probe(*model.agent); });
    if (requests.open_terminal) context.intents.command(open_agent_sign_in_terminal);
    if (requests.open_panel) context.intents.show_side_tab(SidePanelTab::Agent);
}

}  // namespace skv
