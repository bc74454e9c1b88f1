/*
 * Keeps the list of simulated players in the world state and lets them send addon messages and
 * whispers to the running addons. Changes to the list go first into app.world_state(), then into
 * the Lua world through sync_world_state, and then a roster event fires if the group is affected.
 * Addon messages are queued with a due time, while whispers fire at once. Actions that name an
 * unknown player or a bad inbox index do nothing.
 */
#include "skv/app/model/fake_player_actions.h"

#include <fmt/format.h>

#include <algorithm>

#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/world_actions.h"
#include "skv/core/ascii_text.h"
#include "skv/core/name_rules.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_state_mirror.h"

namespace skv {

namespace {

constexpr std::array<std::uint8_t, 4> kWhisperColour = {0xFF, 0x80, 0xFF, 0xFF};

// The match is exact, including case. The pointer leads into the vector, so it holds only until a
// player is added or removed.
FakePlayer* find_player(App& app, const std::string& name) {
    auto& players = app.world_state().fake_players;
    const auto found = std::find_if(players.begin(), players.end(), [&](const FakePlayer& p) { return p.name == name; });
    return found != players.end() ? &*found : nullptr;
}

// Whitespace is taken out of the realm: player Ann on realm "Two Words" becomes "Ann-TwoWords".
std::string own_full_name(const EngineWorldState& state) {
    std::string realm;
    for (char c : state.realm_name) {
        if (!ascii::is_space(c)) realm += c;
    }
    return state.player.name + "-" + realm;
}

}  // namespace

// Returns the trimmed name, or nothing if it is blank or taken. Case is ignored here, so "ann" is
// refused beside "Ann", although later lookups by name are exact.
std::optional<std::string> new_fake_player_name(const std::vector<FakePlayer>& players, std::string_view typed) {
    std::string name(unicode::trim(typed));
    if (name.empty()) return std::nullopt;
    for (const FakePlayer& player : players) {
        if (ascii::equals_ignoring_case(player.name, name)) return std::nullopt;
    }
    return name;
}

void add_fake_player(App& app, const std::string& name, const std::string& realm, const std::string& class_file) {
    // The name is stored as given, without a check for duplicates; new_fake_player_name does that
    // check. Just the realm is trimmed here.
    app.world_state().fake_players.push_back(new_fake_player(name, std::string(unicode::trim(realm)), class_file));
    push_dev_log(app, kEngineLine, fmt::format("Added fake player {} to the group.", name));
    // The Lua side has to be synced before the event, or handlers would still read the old roster.
    lua::sync_world_state(*app.world, app.world_state());
    fire_event_and_log(app, "GROUP_ROSTER_UPDATE");
}

void edit_fake_player(App& app, const FakePlayer& edited) {
    FakePlayer* player = find_player(app, edited.name);
    // The name is the key of the edit, so a changed name finds no player and nothing is edited.
    if (player == nullptr) return;
    // This must be worked out before the assignment below, after which old and new are equal.
    // Level and online state count only for a player who ends up in the group: one outside it who
    // goes offline is synced without an event.
    const bool roster = player->in_group != edited.in_group ||
                        (edited.in_group && (player->online != edited.online || player->level != edited.level));
    *player = edited;
    lua::sync_world_state(*app.world, app.world_state());
    if (roster) fire_event_and_log(app, "GROUP_ROSTER_UPDATE");
}

void remove_fake_player(App& app, const std::string& name) {
    auto& players = app.world_state().fake_players;
    const auto found = std::find_if(players.begin(), players.end(), [&](const FakePlayer& p) { return p.name == name; });
    if (found == players.end()) return;
    // Copied now because the erase invalidates the iterator, while the event can fire only after
    // the sync.
    const bool was_in_group = found->in_group;
    players.erase(found);
    std::erase_if(app.messages.fake_player_inbox,
                  [&](const FakePlayerInboxEntry& entry) { return entry.recipient == name; });
    push_dev_log(app, kEngineLine, fmt::format("Removed fake player {}.", name));
    lua::sync_world_state(*app.world, app.world_state());
    if (was_in_group) fire_event_and_log(app, "GROUP_ROSTER_UPDATE");
}

void send_fake_player_addon_message(App& app, const std::string& name, const std::string& prefix,
                                    const std::string& payload, const std::string& chat_type) {
    const FakePlayer* player = find_player(app, name);
    if (player == nullptr) return;
    const EngineWorldState& state = app.world_state();
    const double now = app.world->simulated_time();
    // The last two values are the due time and the sending time. With a latency of 250 ms at
    // simulated time 10.0, the message is due at 10.25. The target is filled in for WHISPER alone
    // and stays empty for other chat types.
    app.messages.pending_addon_messages.push_back(
        {prefix, payload, chat_type, format_player_full_name(*player, state.realm_name),
         chat_type == "WHISPER" ? own_full_name(state) : std::string(),
         now + static_cast<double>(player->reply_latency_ms) / 1000.0, now});
}

void send_fake_player_whisper(App& app, const std::string& name, const std::string& text) {
    const FakePlayer* player = find_player(app, name);
    if (player == nullptr) return;
    const std::string sender = format_player_full_name(*player, app.world_state().realm_name);
    fire_chat_event_and_log(app, "CHAT_MSG_WHISPER", text, sender, fmt::format("[{}] whispers: {}", name, text),
                            kWhisperColour);
}

void set_awaiting_reply_text(App& app, std::size_t index, const std::string& reply) {
    auto& inbox = app.messages.fake_player_inbox;
    if (index < inbox.size()) inbox[index].reply = reply;
}

void answer_awaiting_reply(App& app, std::size_t index, const std::optional<std::string>& reply) {
    auto& inbox = app.messages.fake_player_inbox;
    if (index >= inbox.size()) return;
    // A copy, because the erase destroys the entry while its recipient, prefix and chat type are
    // still needed for the reply. Without a reply the entry is just dropped.
    const FakePlayerInboxEntry entry = inbox[index];
    inbox.erase(inbox.begin() + static_cast<std::ptrdiff_t>(index));
    if (reply) {
        send_fake_player_addon_message(app, entry.recipient, entry.message.prefix, *reply, entry.message.chat_type);
    }
}

const lua::AddonMessageRecord* last_fake_player_traffic(const App& app, std::string_view name) {
    // The hyphen ends the name, so "Ann" matches "Ann-Realm" but not "Anna-Realm".
    const std::string lead = std::string(name) + "-";
    const auto& log = app.messages.comms_log;
    // The search runs from the back, so the last matching record wins. The returned pointer leads
    // into the log and holds only while the log is unchanged.
    const auto found = std::find_if(log.rbegin(), log.rend(), [&](const lua::AddonMessageRecord& record) {
        return record.sender.starts_with(lead) || record.target.starts_with(lead);
    });
    return found != log.rend() ? &*found : nullptr;
}

}  // namespace skv
