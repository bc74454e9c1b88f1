// The Fake players side tab: the simulated other players the addon talks
// to, added, edited and removed here, the addon messages waiting for the
// developer's answer as one of them, and messages sent as them. Every
// change is a command of fake_player_actions, run after the panels drew.

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "theme/shell_paint.h"
#include "theme/themed_widgets.h"
#include "shell/side_panel.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/fake_player_actions.h"
#include "skv/casc/catalog_globals.h"
#include "skv/casc/game_catalog.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"
#include "theme/button_looks.h"

namespace skv {

namespace {

constexpr std::array<const char*, 13> kClassFiles = {"WARRIOR", "PALADIN", "HUNTER", "ROGUE",   "PRIEST",
                                                     "DEATHKNIGHT", "SHAMAN", "MAGE", "WARLOCK", "MONK",
                                                     "DRUID",   "DEMONHUNTER", "EVOKER"};
constexpr std::array<const char*, 5> kSendChannels = {"RAID", "PARTY", "GUILD", "WHISPER", "INSTANCE_CHAT"};
constexpr FontId kSmall{FontFamily::Proportional, 11.0f};
constexpr FontId kNote{FontFamily::Proportional, 11.5f};
constexpr FontId kName{FontFamily::PlexSansMedium, 12.0f};
constexpr FontId kTitle{FontFamily::PlexSansSemibold, 12.5f};

struct SendAsForm {
    std::string prefix;
    std::string payload;
    std::string whisper;
    std::string chat_type;
};

// What the tab keeps between frames; none of it is saved.
struct FakePlayersState {
    std::string new_player_name;
    std::string new_player_realm;
    std::string new_player_class;
    bool add_player_open = false;
    std::optional<std::string> expanded;
    std::map<std::string, SendAsForm> send_as_forms;
};

std::string class_display_name(const Db2GameCatalog* catalog, const std::string& file) {
    const ChrClassInfo* info = catalog != nullptr ? find_class_info(*catalog, file) : nullptr;
    return info != nullptr ? info->name : file;
}

Rgba class_colour(const Db2GameCatalog* catalog, const std::string& file) {
    const ChrClassInfo* info = catalog != nullptr ? find_class_info(*catalog, file) : nullptr;
    if (info == nullptr) return palette::kText;
    return {std::get<0>(info->color), std::get<1>(info->color), std::get<2>(info->color), 255};
}

// A filled dot of the radius, centred on the current line.
void status_dot(Rgba colour, float radius) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float height = ImGui::GetTextLineHeight();
    ImGui::Dummy(ImVec2(radius * 2, height));
    ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(at.x + radius, at.y + height / 2), radius, colour.packed());
    ImGui::SameLine();
}

void header_card(FakePlayersState& state, const App& app, const std::vector<std::string>& prefixes) {
    const auto& players = app.load->world_state.fake_players;
    themed_label(kTitle, palette::kText, "Addon channel");
    ImGui::SameLine();
    const bool registered = !prefixes.empty();
    status_dot(registered ? palette::kSuccess : palette::kFaintText, 3.0f);
    themed_label(kSmall, registered ? palette::kSuccess : palette::kFaintText,
                 registered ? "Prefix registered" : "No prefix");
    std::string joined;
    for (const std::string& prefix : prefixes) joined += (joined.empty() ? "" : " \u00B7 ") + prefix;
    themed_label(kSmall, palette::kMutedText,
                 fmt::format("{} \u00B7 C_ChatInfo", registered ? joined : "no prefix registered"));
    const auto online = std::count_if(players.begin(), players.end(), [](const FakePlayer& p) { return p.online; });
    const auto grouped = std::count_if(players.begin(), players.end(), [](const FakePlayer& p) { return p.in_group; });
    themed_label(kNote, palette::kMutedText,
                 fmt::format("Online {}/{} \u00B7 In group {} \u00B7 Pending {}", online, players.size(), grouped,
                             app.messages.fake_player_inbox.size()));
    ButtonStyle look = state.add_player_open ? secondary_button_style() : primary_button_style();
    look.height = 28;
    if (styled_button("\xEE\x90\xB2", state.add_player_open ? "Cancel" : "Add player", look, 0.0f).clicked) {
        state.add_player_open = !state.add_player_open;
    }
}

void add_form(FakePlayersState& state, PanelContext& context) {
    const auto& players = context.model.load->world_state.fake_players;
    if (state.new_player_class.empty()) state.new_player_class = "MAGE";
    const auto catalog = context.world->clone_game_catalog();
    themed_text_edit(state.new_player_name, "Name");
    themed_text_edit(state.new_player_realm, "Realm (blank: your realm)");
    ImGui::SetNextItemWidth(130.0f);
    if (ImGui::BeginCombo("##skv_new_player_class", class_display_name(catalog.get(), state.new_player_class).c_str())) {
        for (const char* file : kClassFiles) {
            if (ImGui::Selectable(class_display_name(catalog.get(), file).c_str(), state.new_player_class == file)) {
                state.new_player_class = file;
            }
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    const std::optional<std::string> name = new_fake_player_name(players, state.new_player_name);
    const bool duplicate = !name && !unicode::trim(state.new_player_name).empty();
    ImGui::BeginDisabled(!name);
    const bool add = styled_button("\xEE\x8F\x94", "Add", secondary_button_style(), 0.0f).clicked;
    ImGui::EndDisabled();
    if (duplicate) themed_label(kNote, palette::kWarning, "A player with that name is already in the list.");
    if (add && name) {
        context.intents.command([name = *name, realm = state.new_player_realm, file = state.new_player_class](App& app) {
            add_fake_player(app, name, realm, file);
        });
        state.new_player_name.clear();
    }
}

void awaiting_section(const App& app, PanelContext& context, const Db2GameCatalog* catalog) {
    auto& inbox = app.messages.fake_player_inbox;
    if (inbox.empty()) return;
    shell::vertical_space(12);
    section_label(fmt::format("Awaiting your reply \u00B7 {}", inbox.size()));
    shell::vertical_space(4);
    std::optional<std::pair<std::size_t, std::optional<std::string>>> answer;
    for (std::size_t i = 0; i < inbox.size(); ++i) {
        const FakePlayerInboxEntry& entry = inbox[i];
        ImGui::PushID(static_cast<int>(i));
        const auto& players = app.load->world_state.fake_players;
        const auto player = std::find_if(players.begin(), players.end(),
                                         [&](const FakePlayer& p) { return p.name == entry.recipient; });
        const Rgba colour = player != players.end() ? class_colour(catalog, player->class_file) : palette::kText;
        status_dot(colour, 3.5f);
        themed_label(kName, colour, entry.recipient);
        ImGui::SameLine();
        themed_label(kNote, palette::kFaintText, "received via " + entry.message.chat_type);
        themed_label(kNote, palette::kText, entry.message.prefix + "  " + entry.message.text);
        if (styled_button("", "Echo", secondary_button_style(), 0.0f).clicked) answer = {i, entry.message.text};
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Reply with the same payload");
        ImGui::SameLine();
        if (styled_button("", "Ignore", quiet_button_style(), 0.0f).clicked) answer = {i, std::nullopt};
        std::string reply = entry.reply;
        ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 60, 80.0f));
        const Response field = themed_text_edit(reply, "Custom reply payload\u2026");
        if (field.changed) {
            context.intents.command([i, reply](App& a) { set_awaiting_reply_text(a, i, reply); });
        }
        ImGui::SameLine();
        const bool send = styled_button("\xEE\x8E\x9A", "", secondary_button_style(), 0.0f).clicked;
        if (send && !reply.empty()) answer = {i, reply};
        ImGui::PopID();
    }
    if (answer) {
        context.intents.command([answer = *answer](App& a) { answer_awaiting_reply(a, answer.first, answer.second); });
    }
}

void player_card(FakePlayersState& state, PanelContext& context, const FakePlayer& player,
                 const Db2GameCatalog* catalog, const std::vector<std::string>& prefixes) {
    const App& app = context.model;
    const bool expanded = state.expanded == player.name;
    const Rgba colour = class_colour(catalog, player.class_file);
    const std::string realm =
        unicode::trim(player.realm).empty() ? app.load->world_state.realm_name : player.realm;
    const char* status = player.online ? (player.in_group ? "In group" : "Online") : "Offline";
    ImGui::PushID(player.name.c_str());
    Rgba name_colour = colour;
    if (!player.online) name_colour.a = static_cast<std::uint8_t>(name_colour.a * 45 / 100);
    if (ImGui::Selectable(fmt::format("##{}", player.name).c_str(), expanded, 0, ImVec2(0, 30))) {
        state.expanded = expanded ? std::nullopt : std::optional<std::string>(player.name);
    }
    ImGui::SameLine(8);
    ImGui::BeginGroup();
    themed_label(kName, name_colour, player.name);
    themed_label({FontFamily::Proportional, 10.5f}, palette::kFaintText,
                 fmt::format("{} {} \u00B7 {} \u00B7 {}", player.level, class_display_name(catalog, player.class_file),
                             realm, status));
    ImGui::EndGroup();
    FakePlayer edited = player;
    bool changed = false, remove = false;
    std::optional<std::size_t> online = player.online ? 1 : 0;
    ImGui::SameLine(std::max(ImGui::GetContentRegionAvail().x - 50, 120.0f));
    if (segmented_control({{"Off", "", "Offline: not connected; whispers to them are dropped"}, {"On", "", "Online"}},
                          online, kSmall, kSmall, 24.0f)
            .clicked) {
        edited.online = online == std::optional<std::size_t>(1);
        changed = edited.online != player.online;
    }
    if (expanded) {
        ImGui::Indent(10);
        changed |= styled_checkbox(edited.in_group, "In your group").changed;
        themed_label(kNote, palette::kMutedText, fmt::format("Reply latency {} ms", edited.reply_latency_ms));
        int latency = static_cast<int>(edited.reply_latency_ms / 20);
        ImGui::SetNextItemWidth(-1);
        if (ImGui::SliderInt("##latency", &latency, 0, 100, "")) {
            edited.reply_latency_ms = static_cast<std::uint32_t>(latency) * 20;
            changed = true;
        }
        themed_label(kNote, palette::kMutedText, "Level");
        ImGui::SameLine();
        constexpr std::uint32_t kLow = 1, kHigh = 80;
        changed |= drag_or_type_scalar("##level", ImGuiDataType_U32, &edited.level, 0.25f, &kLow, &kHigh, "%u",
                                       ImGuiSliderFlags_AlwaysClamp);
        SendAsForm& form = state.send_as_forms[player.name];
        if (form.chat_type.empty()) form.chat_type = player.in_group ? "RAID" : "WHISPER";
        if (!prefixes.empty() && std::find(prefixes.begin(), prefixes.end(), form.prefix) == prefixes.end()) {
            form.prefix = prefixes.front();
        } else if (prefixes.empty()) {
            form.prefix.clear();
        }
        themed_label(kNote, palette::kMutedText, "Send as " + player.name);
        ImGui::SetNextItemWidth(84);
        if (ImGui::BeginCombo(("##skv_player_prefix" + player.name).c_str(),
                              form.prefix.empty() ? "no prefix" : form.prefix.c_str())) {
            for (const std::string& prefix : prefixes) {
                if (ImGui::Selectable(prefix.c_str(), form.prefix == prefix)) form.prefix = prefix;
            }
            ImGui::EndCombo();
        }
        ImGui::SameLine();
        ImGui::SetNextItemWidth(76);
        if (ImGui::BeginCombo(("##skv_player_channel" + player.name).c_str(), form.chat_type.c_str())) {
            for (const char* channel : kSendChannels) {
                if (ImGui::Selectable(channel, form.chat_type == channel)) form.chat_type = channel;
            }
            ImGui::EndCombo();
        }
        ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 60, 80.0f));
        themed_text_edit(form.payload, "Addon message payload");
        ImGui::SameLine();
        const bool send = styled_button("\xEE\x8E\x9A", "", secondary_button_style(), 0.0f).clicked;
        if (send && !form.payload.empty() && !form.prefix.empty()) {
            context.intents.command([name = player.name, form](App& a) {
                send_fake_player_addon_message(a, name, form.prefix, form.payload, form.chat_type);
            });
            form.payload.clear();
        }
        ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 60, 80.0f));
        themed_text_edit(form.whisper, "Whisper you\u2026");
        ImGui::SameLine();
        if (styled_button("\xEE\x85\xBC", "", secondary_button_style(), 0.0f).clicked && !form.whisper.empty()) {
            context.intents.command([name = player.name, text = form.whisper](App& a) {
                send_fake_player_whisper(a, name, text);
            });
            form.whisper.clear();
        }
        ButtonStyle danger = secondary_button_style();
        danger.fill = palette::kHovered;
        danger.text = danger.hover_text = palette::kError;
        remove = styled_button("\xEE\x93\xA6", "Remove player", danger, 0.0f).clicked;
        ImGui::Unindent(10);
    }
    ImGui::PopID();
    if (remove) {
        state.expanded.reset();
        context.intents.command([name = player.name](App& a) { remove_fake_player(a, name); });
    } else if (changed) {
        context.intents.command([edited](App& a) { edit_fake_player(a, edited); });
    }
}

void fake_players_tab(FakePlayersState& state, PanelContext& context) {
    const App& app = context.model;
    if (context.world == nullptr || !app.load) return;
    const std::vector<std::string> prefixes = lua::list_addon_message_prefixes(*context.world);
    const auto catalog = context.world->clone_game_catalog();
    shell::vertical_space(4);
    header_card(state, app, prefixes);
    if (state.add_player_open) {
        shell::vertical_space(6);
        add_form(state, context);
    }
    awaiting_section(app, context, catalog.get());
    const std::vector<FakePlayer> players = app.load->world_state.fake_players;
    shell::vertical_space(12);
    section_label(fmt::format("Players \u00B7 {}", players.size()));
    shell::vertical_space(4);
    if (players.empty()) {
        themed_label(kNote, palette::kFaintText,
                     "No fake players. Add the players your addon talks to: in the group they answer the roster APIs "
                     "(GetRaidRosterInfo, partyN / raidN), and they receive its addon messages for you to answer.",
                     true);
    }
    for (const FakePlayer& player : players) player_card(state, context, player, catalog.get(), prefixes);
}

class FakePlayersPanel final : public Panel {
public:
    FakePlayersPanel()
        : look_(shell::side_tab_look(SidePanelTab::Players, "Fake players", "Fake players", "\xEE\x9A\x8E")) {
    }  // users-three

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override { fake_players_tab(state_, context); }

private:
    PanelLook look_;
    FakePlayersState state_;
};

}  // namespace

std::unique_ptr<Panel> make_players_tab_panel(App&) { return std::make_unique<FakePlayersPanel>(); }

}  // namespace skv
