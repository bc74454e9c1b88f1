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
#include "theme/dock_paint.h"
#include "theme/icons.h"

namespace skv {

namespace {

// These keys are stored as a player's class and looked up in the catalog; what the user sees comes
// from `class_display_name`. The preset "MAGE" in `add_form` is one of them, so the list has an
// entry to highlight.
constexpr std::array<const char*, 13> kClassFiles = {"WARRIOR", "PALADIN", "HUNTER", "ROGUE",   "PRIEST",
                                                     "DEATHKNIGHT", "SHAMAN", "MAGE", "WARLOCK", "MONK",
                                                     "DRUID",   "DEMONHUNTER", "EVOKER"};
// The chosen text is passed on unchanged as the message's chat type. `send_as_section` presets
// "RAID" or "WHISPER", so both belong in this list.
constexpr std::array<const char*, 5> kSendChannels = {"RAID", "PARTY", "GUILD", "WHISPER", "INSTANCE_CHAT"};
constexpr FontId kSmall{FontFamily::Proportional, 11.0f};
constexpr FontId kNote{FontFamily::Proportional, 11.5f};
constexpr FontId kName{FontFamily::PlexSansMedium, 12.0f};
constexpr FontId kTitle{FontFamily::PlexSansSemibold, 12.5f};
constexpr FontId kCaretFont{FontFamily::Proportional, 10.0f};

constexpr std::string_view kAddPersonIcon = "\xEE\x90\xB2";  // user-plus
constexpr std::string_view kSendIcon = "\xEE\x8E\x9A";       // paper-plane-tilt
constexpr std::string_view kWhisperIcon = "\xEE\x85\xBC";    // chat-text
constexpr std::string_view kRemovePlayerIcon = "\xEE\x93\xA6";     // user-minus
constexpr std::string_view kCaretOpen = "\xEE\x84\xB6";      // caret-down
constexpr std::string_view kCaretClosed = "\xEE\x84\xBA";    // caret-right

// The unsent messages for one player. An empty `chat_type` means that no channel has been set yet,
// and `send_as_section` then picks one.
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
    // A key from `kClassFiles`; empty until `add_form` first draws and fills it in.
    std::string new_player_class;
    bool add_player_open = false;
    // Names the one card that is open, so opening a card closes the one before it. Empty when all
    // are closed.
    std::optional<std::string> expanded;
    // Keyed by player name and filled when an open card is drawn. Drafts stay here while a card is
    // closed and are back when it opens again.
    std::map<std::string, SendAsForm> send_as_forms;
    // The width of the Off/On switch as last measured, shared by the cards. The starting value
    // serves the first card drawn, before there is a measurement.
    float switch_width = 72;
};

// Falls back to the key itself when there is no catalog or the catalog doesn't know the class, so
// the result is usable as a label either way.
std::string class_display_name(const Db2GameCatalog* catalog, const std::string& file) {
    const ChrClassInfo* info = catalog != nullptr ? find_class_info(*catalog, file) : nullptr;
    return info != nullptr ? info->name : file;
}

// Uses the same lookup as the name, but falls back to the normal text colour. The catalog holds
// three components, so full opacity is added here.
Rgba class_colour(const Db2GameCatalog* catalog, const std::string& file) {
    const ChrClassInfo* info = catalog != nullptr ? find_class_info(*catalog, file) : nullptr;
    if (info == nullptr) return palette::kText;
    return {std::get<0>(info->color), std::get<1>(info->color), std::get<2>(info->color), 255};
}

// A filled dot of the radius, centred on the current line.
void status_dot(Rgba colour, float radius) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float height = ImGui::GetTextLineHeight();
    // The placeholder is as wide as the dot and as high as a line of text, which centres the dot
    // on the label that follows it on the same line.
    ImGui::Dummy(ImVec2(radius * 2, height));
    ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(at.x + radius, at.y + height / 2), radius, colour.packed());
    ImGui::SameLine();
}

// Scales the alpha the colour already has, and the added 50 rounds to the nearest step: 255 at 40
// percent is (10200 + 50) / 100 = 102. `percent` must lie between 0 and 100, since the result is
// narrowed to eight bits.
Rgba with_opacity(Rgba colour, int percent) {
    colour.a = static_cast<std::uint8_t>((colour.a * percent + 50) / 100);
    return colour;
}

// A small icon button with its hover text; true when clicked.
bool icon_button(std::string_view icon, const char* tooltip) {
    ButtonStyle look = secondary_button_style();
    look.height = 24;
    const bool clicked = styled_button(icon, "", look, 0.0f).clicked;
    if (tooltip != nullptr && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
    return clicked;
}

// A one-line field `width` wide, 24 high; true when Enter was pressed in it.
bool message_field(const char* id, const char* hint, std::string& text) {
    // Leaves 60 for the button that callers put beside the field, but doesn't go below 80: 300
    // available gives 240, and 100 gives 80.
    const float width = std::max(ImGui::GetContentRegionAvail().x - 60, 80.0f);
    // The padding makes up the difference between the font and a height of 24, so a font of size
    // 14 gets 5 above and 5 below. That matches the height of `icon_button`.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, (24 - ImGui::GetFontSize()) / 2));
    const bool entered = dock::text_field(id, hint, text, width, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::PopStyleVar();
    return entered;
}

// Requires a loaded addon, which `fake_players_tab` checks before calling. The button at its foot
// flips `add_player_open`, and the caller tests that flag after this card, so the form appears or
// goes in the same frame.
void header_card(FakePlayersState& state, const App& app, const std::vector<std::string>& prefixes) {
    const auto& players = app.load->world_state.fake_players;
    dock::CardLook look;
    look.fill = palette::kFaint;
    look.outline = palette::kStrongBorder;
    look.rounding = 5;
    look.margin_min = look.margin_max = ImVec2(10, 10);
    dock::card(look, [&] {
        const float inner = std::max(ImGui::GetContentRegionAvail().x - 10, 1.0f);
        const float left = ImGui::GetCursorPosX();
        themed_label(kTitle, palette::kText, "Addon channel");
        const bool registered = !prefixes.empty();
        const char* status = registered ? "Prefix registered" : "No prefix";
        // The text, the dot's diameter of 6 and the gap between them: together the width by which
        // the status is moved in from the right edge.
        const float status_width = shell::text_size(kSmall, status).x + 6 + ImGui::GetStyle().ItemSpacing.x;
        ImGui::SameLine();
        // In a narrow panel the computed position would fall on top of the title; taking the
        // larger value keeps the status to the right of it.
        ImGui::SetCursorPosX(std::max(left + inner - status_width, ImGui::GetCursorPosX()));
        status_dot(registered ? palette::kSuccess : palette::kFaintText, 3.0f);
        themed_label(kSmall, registered ? palette::kSuccess : palette::kFaintText, status);
        std::string joined, listed;
        for (const std::string& prefix : prefixes) {
            // One list goes on a single line with dots between the names, the other has one name
            // per line for the tooltip.
            joined += (joined.empty() ? "" : " \u00B7 ") + prefix;
            listed += (listed.empty() ? "" : "\n") + prefix;
        }
        themed_label(kSmall, palette::kMutedText,
                     fmt::format("{} \u00B7 C_ChatInfo", registered ? joined : "no prefix registered"));
        // The hover test refers to the item drawn last, so it has to follow the label directly.
        if (registered && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", listed.c_str());
        const auto online = std::count_if(players.begin(), players.end(), [](const FakePlayer& p) { return p.online; });
        // Counted without regard to the online flag, so an offline member of the group is
        // included.
        const auto grouped =
            std::count_if(players.begin(), players.end(), [](const FakePlayer& p) { return p.in_group; });
        shell::vertical_space(4);
        constexpr float kTileGap = 6;
        // Three tiles with two gaps fill the row: 300 gives (300 - 12) / 3 = 96 for each.
        const float tile_width = std::max((inner - 2 * kTileGap) / 3, 1.0f);
        shell::show_card_frame(tile_width, "Online", fmt::format("{}/{}", online, players.size()));
        ImGui::SameLine(0, kTileGap);
        shell::show_card_frame(tile_width, "In group", fmt::format("{}", grouped));
        ImGui::SameLine(0, kTileGap);
        shell::show_card_frame(tile_width, "Pending", fmt::format("{}", app.messages.fake_player_inbox.size()));
        shell::vertical_space(4);
        ButtonStyle button = state.add_player_open ? secondary_button_style() : primary_button_style();
        button.height = 28;
        if (styled_button(kAddPersonIcon, state.add_player_open ? "Cancel" : "Add player", button, 0.0f).clicked) {
            state.add_player_open = !state.add_player_open;
        }
    });
}

// The fields edit the tab's own state. The player comes into being through a command, which gets
// its own copies of the name, the realm and the class.
void add_form(FakePlayersState& state, PanelContext& context) {
    const auto& players = context.model.load->world_state.fake_players;
    if (state.new_player_class.empty()) state.new_player_class = "MAGE";
    // This copy must stay alive for the whole function, because the name lookups are given a plain
    // pointer into it.
    const auto catalog = context.world->clone_game_catalog();
    dock::CardLook look;
    look.outline = palette::kBorder;
    look.margin_min = look.margin_max = ImVec2(8, 8);
    std::optional<std::string> added;
    dock::card(look, [&] {
        themed_text_edit(state.new_player_name, "Name");
        themed_text_edit(state.new_player_realm, "Realm (blank: your realm)");
        ImGui::SetNextItemWidth(130.0f);
        if (ImGui::BeginCombo("##skv_new_player_class",
                              class_display_name(catalog.get(), state.new_player_class).c_str())) {
            for (const char* file : kClassFiles) {
                if (ImGui::Selectable(class_display_name(catalog.get(), file).c_str(),
                                      state.new_player_class == file)) {
                    state.new_player_class = file;
                }
            }
            ImGui::EndCombo();
        }
        ImGui::SameLine();
        const std::optional<std::string> name = new_fake_player_name(players, state.new_player_name);
        // Without a usable name there are two cases. A blank field merely keeps the button
        // disabled, while text that was refused also brings up the warning.
        const bool duplicate = !name && !unicode::trim(state.new_player_name).empty();
        ImGui::BeginDisabled(!name);
        // The click is just noted inside the card; the command and the clearing of the field
        // follow once the card is finished.
        if (styled_button(icons::kPlus, "Add", secondary_button_style(), 0.0f).clicked) added = name;
        ImGui::EndDisabled();
        if (duplicate) themed_label(kNote, palette::kWarning, "A player with that name is already in the list.");
    });
    if (added) {
        context.intents.command(
            [name = *added, realm = std::string(unicode::trim(state.new_player_realm)), file = state.new_player_class](App& app) {
                add_fake_player(app, name, realm, file);
            });
        // The realm and the class are kept, and the form stays open, so several players of one
        // realm can be entered in a row.
        state.new_player_name.clear();
    }
}

// Shows one card per waiting message and takes nothing away when the inbox is empty: it returns
// before drawing even the heading. The reply drafts are kept in the inbox entries, so typing goes
// through a command as well.
void awaiting_section(const App& app, PanelContext& context, const Db2GameCatalog* catalog) {
    auto& inbox = app.messages.fake_player_inbox;
    if (inbox.empty()) return;
    shell::vertical_space(12);
    section_label(fmt::format("Awaiting your reply \u00B7 {}", inbox.size()));
    shell::vertical_space(4);
    dock::CardLook look;
    look.fill = rgb(0x1A1610);
    look.outline = with_opacity(palette::kWarning, 40);
    look.rounding = 4;
    look.margin_min = look.margin_max = ImVec2(10, 8);
    // Two levels of optional tell three cases apart: no value means nothing was pressed, a value
    // without text means "Ignore", and a value with text is the reply. The number is the entry's
    // position in the inbox.
    std::optional<std::pair<std::size_t, std::optional<std::string>>> answer;
    for (std::size_t i = 0; i < inbox.size(); ++i) {
        const FakePlayerInboxEntry& entry = inbox[i];
        // The field in each card has the same id, so the position in the inbox has to tell them
        // apart.
        ImGui::PushID(static_cast<int>(i));
        const auto& players = app.load->world_state.fake_players;
        const auto player = std::find_if(players.begin(), players.end(),
                                         [&](const FakePlayer& p) { return p.name == entry.recipient; });
        // The recipient may no longer be in the list of players; the name is then shown in the
        // normal text colour.
        const Rgba colour = player != players.end() ? class_colour(catalog, player->class_file) : palette::kText;
        dock::card(look, [&] {
            status_dot(colour, 3.5f);
            themed_label(kName, colour, entry.recipient);
            ImGui::SameLine();
            themed_label(kNote, palette::kFaintText, "received via " + entry.message.chat_type);
            themed_label(kNote, palette::kText, entry.message.prefix + "  " + entry.message.text);
            if (styled_button("", "Echo", secondary_button_style(), 0.0f).clicked) answer = {i, entry.message.text};
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("Reply with the same payload");
            ImGui::SameLine();
            if (styled_button("", "Ignore", quiet_button_style(), 0.0f).clicked) answer = {i, std::nullopt};
            // The model is read-only here, so the field edits a copy. A difference afterwards
            // means the user typed, and the new draft is sent back to the entry.
            std::string reply = entry.reply;
            const bool entered = message_field("##skv_custom_reply", "Custom reply payload\u2026", reply);
            if (reply != entry.reply) {
                context.intents.command([i, reply](App& a) { set_awaiting_reply_text(a, i, reply); });
            }
            ImGui::SameLine();
            const bool send = icon_button(kSendIcon, nullptr);
            // Takes the text from the local copy, so letters typed in this very frame are part of
            // the reply. An empty reply is not sent; dismissing a message is what "Ignore" is for.
            if ((send || entered) && !reply.empty()) answer = {i, reply};
        });
        shell::vertical_space(4);
        ImGui::PopID();
    }
    // Issued after the loop, so any change to a draft made in this frame has been handed over
    // before the answer.
    if (answer) {
        context.intents.command([answer = *answer](App& a) { answer_awaiting_reply(a, answer.first, answer.second); });
    }
}

// The 24-point square with the name's first letter in the class colour.
void avatar(const FakePlayer& player, Rgba colour) {
    constexpr float kSide = 24;
    constexpr FontId kInitialFont{FontFamily::PlexSansSemibold, 11.5f};
    // Offline players are dimmed to 45 percent. The background starts from 18 percent, so it
    // becomes 18 * 45 / 100 = 8 in whole numbers when the player is offline.
    const int opacity = player.online ? 100 : 45;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(at, ImVec2(at.x + kSide, at.y + kSide),
                           with_opacity(colour, 18 * opacity / 100).packed(), 3);
    // Cuts at the end of the first whole character, as taking one byte would split a letter beyond
    // ASCII. A nameless player gets a question mark.
    const std::string initial =
        player.name.empty() ? std::string("?")
                           : to_upper_text(player.name.substr(0, unicode::next_char_offset(player.name, 0)));
    const ImVec2 size = shell::text_size(kInitialFont, initial);
    shell::paint_text(painter, ImVec2(at.x + (kSide - size.x) / 2, at.y + (kSide - size.y) / 2), kInitialFont,
                      with_opacity(colour, opacity), initial);
    // Painting doesn't move ImGui's cursor; this reserves the square, so the text beside it starts
    // to its right.
    ImGui::Dummy(ImVec2(kSide, kSide));
}

// The newest message to or from the player, when there is one.
void last_traffic(const App& app, const FakePlayer& player) {
    const lua::AddonMessageRecord* record = last_fake_player_traffic(app, player.name);
    if (record == nullptr) return;
    themed_label(kNote, palette::kMutedText, "Last traffic");
    // A record marked as sent gets the arrow to the right, any other the arrow to the left.
    const char* arrow = record->direction == lua::AddonMessageDirection::Sent ? "\u2192" : "\u2190";
    themed_label(kSmall, dock::kCodeText, fmt::format("{} {}  {}", arrow, record->prefix, record->text));
}

// Draws the two forms for sending as the player: an addon message, which needs a prefix and a
// payload, and a whisper, which needs just its text. The drafts are changed directly in the tab's
// state, while sending is a command.
void send_as_section(FakePlayersState& state, PanelContext& context, const FakePlayer& player,
                     const std::vector<std::string>& prefixes) {
    // Creates an empty form the first time a player's card is opened. The reference stays valid
    // when forms are added for other players, because a map doesn't move its elements.
    SendAsForm& form = state.send_as_forms[player.name];
    // Chosen once, while the channel is still empty. Joining or leaving the group later doesn't
    // change a channel that is already set.
    if (form.chat_type.empty()) form.chat_type = player.in_group ? "RAID" : "WHISPER";
    // Keeps the choice among the prefixes that exist now. If "B" was chosen and the list is "A"
    // and "C", the form moves to "A"; with no prefixes it becomes empty, which blocks sending
    // below.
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
    const bool payload_entered = message_field("##skv_player_payload", "Addon message payload", form.payload);
    ImGui::SameLine();
    const bool send = icon_button(kSendIcon, "Send this addon message to you as this player");
    // The button and the Enter key lead to the same test, so neither can send without a prefix or
    // with an empty payload.
    if ((send || payload_entered) && !form.payload.empty() && !form.prefix.empty()) {
        // The form is copied into the command, so clearing the payload right after doesn't empty
        // the message that is sent.
        context.intents.command([name = player.name, form](App& a) {
            send_fake_player_addon_message(a, name, form.prefix, form.payload, form.chat_type);
        });
        form.payload.clear();
    }
    const bool whisper_entered = message_field("##skv_player_whisper", "Whisper you\u2026", form.whisper);
    ImGui::SameLine();
    const bool whisper = icon_button(kWhisperIcon, "CHAT_MSG_WHISPER from this player");
    // A whisper isn't an addon message, so it can be sent while no prefix is registered.
    if ((whisper || whisper_entered) && !form.whisper.empty()) {
        context.intents.command([name = player.name, text = form.whisper](App& a) {
            send_fake_player_whisper(a, name, text);
        });
        form.whisper.clear();
    }
}

// Draws a header that is shown at all times and, for the open card, the settings and forms beneath
// it. Changes are collected in a copy of the player and sent as one complete record after the card
// is drawn.
void player_card(FakePlayersState& state, PanelContext& context, const FakePlayer& player,
                 const Db2GameCatalog* catalog, const std::vector<std::string>& prefixes) {
    const App& app = context.model;
    const bool expanded = state.expanded == player.name;
    const Rgba colour = class_colour(catalog, player.class_file);
    // A blank realm stands for the user's own, and it is filled in for display alone; the player's
    // record keeps the blank.
    const std::string realm =
        unicode::trim(player.realm).empty() ? app.load->world_state.realm_name : player.realm;
    // Being offline takes precedence: a group member who is offline is shown as "Offline".
    const char* status = player.online ? (player.in_group ? "In group" : "Online") : "Offline";
    // The name separates this card's widgets from those of other cards, so names must be unique in
    // the list.
    ImGui::PushID(player.name.c_str());
    FakePlayer edited = player;
    bool changed = false, remove = false;
    dock::CardLook look;
    look.fill = palette::kFaint;
    look.outline = expanded ? palette::kStrongBorder : palette::kBorder;
    look.rounding = 4;
    dock::card(look, [&] {
        const ImVec2 header_at = ImGui::GetCursorScreenPos();
        const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
        constexpr float kHeaderHeight = 40;
        // The whole header toggles the card; the switch drawn over it keeps its own clicks.
        const bool toggled = ImGui::InvisibleButton("##skv_player_header", ImVec2(width, kHeaderHeight));
        // Applies to the item just submitted, so it must come directly after the header's button;
        // without it the header would take the clicks meant for the switch.
        ImGui::SetItemAllowOverlap();
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        // The `expanded` read at the top still holds for the rest of this frame, so the card opens
        // or closes on the next one.
        if (toggled) state.expanded = expanded ? std::nullopt : std::optional<std::string>(player.name);
        // The header's button has already moved the cursor past itself, so what lies on it is
        // placed from the remembered corner.
        ImGui::SetCursorScreenPos(ImVec2(header_at.x + 8, header_at.y + 8));
        avatar(player, colour);
        ImGui::SameLine(0, 8);
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, header_at.y + 4));
        ImGui::BeginGroup();
        themed_label(kName, with_opacity(colour, player.online ? 100 : 45), player.name);
        themed_label({FontFamily::Proportional, 10.5f}, palette::kFaintText,
                     fmt::format("{} {} \u00B7 {} \u00B7 {}", player.level,
                                 class_display_name(catalog, player.class_file), realm, status));
        ImGui::EndGroup();
        // The switch's width depends on the font; the last frame's keeps it at the right edge.
        const float switch_width = state.switch_width;
        ImGui::SetCursorScreenPos(ImVec2(header_at.x + width - switch_width - 8, header_at.y + 9));
        // The position in the control: 0 is "Off" and 1 is "On". The control writes the user's
        // choice back into this variable.
        std::optional<std::size_t> online = player.online ? 1 : 0;
        const Response toggle = segmented_control(
            {{"Off", "", "Offline: not connected; whispers to them are dropped"}, {"On", "", "Online"}}, online,
            kSmall, kSmall, 24.0f);
        state.switch_width = toggle.rect.width();
        if (toggle.clicked) {
            edited.online = online == std::optional<std::size_t>(1);
            // Clicking the half that is already selected changes nothing and so sends no command.
            changed = edited.online != player.online;
        }
        const std::string_view caret = expanded ? kCaretOpen : kCaretClosed;
        const ImVec2 caret_size = shell::text_size(kCaretFont, caret);
        shell::paint_text(ImGui::GetWindowDrawList(),
                          ImVec2(header_at.x + width - switch_width - 16 - caret_size.x,
                                 header_at.y + (kHeaderHeight - caret_size.y) / 2),
                          kCaretFont, palette::kFaintText, caret);
        ImGui::SetCursorScreenPos(ImVec2(header_at.x, header_at.y + kHeaderHeight));
        // An item without height at the foot of the header, so the layout carries on from there at
        // full width after the cursor was moved by hand.
        ImGui::Dummy(ImVec2(width, 0));
        // Leaves just the card's contents; popping the id and sending a change of the switch still
        // follow.
        if (!expanded) return;
        const ImVec2 rule = ImGui::GetCursorScreenPos();
        ImGui::GetWindowDrawList()->AddLine(rule, ImVec2(rule.x + width, rule.y), palette::kBorder.packed());
        ImGui::SetCursorScreenPos(ImVec2(rule.x + 10, rule.y + 10));
        ImGui::BeginGroup();
        ImGui::PushItemWidth(width - 20);
        const float body_left = ImGui::GetCursorPosX();
        // `|=` keeps a change noted earlier in the frame, such as one from the switch, and still
        // draws the widget in any case.
        changed |= styled_checkbox(edited.in_group, "In your group").changed;
        themed_label(kNote, palette::kMutedText, "Reply latency");
        const std::string latency_text = fmt::format("{} ms", edited.reply_latency_ms);
        ImGui::SameLine();
        ImGui::SetCursorPosX(std::max(body_left + width - 20 - shell::text_size(kNote, latency_text).x,
                                      ImGui::GetCursorPosX()));
        themed_label(kNote, palette::kText, latency_text);
        // The slider moves in steps of 20 ms, so 0 to 100 covers 0 to 2000 ms. A latency of 250 is
        // shown at step 12 and stays 250 until the slider is moved; step 13 then makes it 260.
        int latency = static_cast<int>(edited.reply_latency_ms / 20);
        ImGui::SetNextItemWidth(width - 20);
        if (ImGui::SliderInt("##latency", &latency, 0, 100, "")) {
            edited.reply_latency_ms = static_cast<std::uint32_t>(latency) * 20;
            changed = true;
        }
        themed_label(kNote, palette::kMutedText, "Level");
        ImGui::SameLine();
        // The bounds must have the type named in the call, as they are passed by address. Clamping
        // also applies to typed numbers, so 99 becomes 80.
        constexpr std::uint32_t kLow = 1, kHigh = 80;
        ImGui::SetNextItemWidth(80);
        changed |= drag_or_type_scalar("##level", ImGuiDataType_U32, &edited.level, 0.25f, &kLow, &kHigh, "%u",
                                       ImGuiSliderFlags_AlwaysClamp);
        shell::vertical_space(4);
        send_as_section(state, context, player, prefixes);
        last_traffic(app, player);
        shell::vertical_space(4);
        ButtonStyle danger = secondary_button_style();
        danger.fill = palette::kHovered;
        danger.text = danger.hover_text = palette::kError;
        danger.label_font = {danger.label_font.family, 12.0f};
        danger.icon_font = {danger.icon_font.family, 14.0f};
        remove = styled_button(kRemovePlayerIcon, "Remove player", danger, 0.0f).clicked;
        ImGui::PopItemWidth();
        ImGui::EndGroup();
        shell::vertical_space(10);
    });
    ImGui::PopID();
    // Removal takes precedence over edits made in the same frame, since a changed record would be
    // of no use for a player who is going. The open card is forgotten too, so no name without a
    // player stays behind in `expanded`.
    if (remove) {
        state.expanded.reset();
        context.intents.command([name = player.name](App& a) { remove_fake_player(a, name); });
    } else if (changed) {
        context.intents.command([edited](App& a) { edit_fake_player(a, edited); });
    }
}

// Draws the tab from top to bottom: summary, form, waiting messages, players. The prefixes and the
// catalog are fetched once here and handed to the parts that need them.
void fake_players_tab(FakePlayersState& state, PanelContext& context) {
    const App& app = context.model;
    // Without a Lua world or a loaded addon there are no players to show, and the parts below use
    // both without testing again.
    if (context.world == nullptr || !app.load) return;
    const std::vector<std::string> prefixes = lua::list_addon_message_prefixes(*context.world);
    // Owns the catalog for the length of the draw; the sections receive a plain pointer, which may
    // be null.
    const auto catalog = context.world->clone_game_catalog();
    shell::vertical_space(4);
    header_card(state, app, prefixes);
    if (state.add_player_open) {
        shell::vertical_space(6);
        add_form(state, context);
    }
    awaiting_section(app, context, catalog.get());
    // The cards hold references into this copy while they are drawn, so they don't depend on the
    // model's own list.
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
    for (const FakePlayer& player : players) {
        player_card(state, context, player, catalog.get(), prefixes);
        shell::vertical_space(4);
    }
}

// Holds the tab's state as a member, so drafts and the open card last as long as the panel does.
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
