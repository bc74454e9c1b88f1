/*
 * Holds the steps that carry results out of the Lua world into the application's state, and the
 * helpers that state is read through. pump_vm is the hub: it empties the load log first, then
 * takes log records, printed lines, state requests and addon messages from the world, in that
 * order. Messages sent by addons may also reach the inbox of fake players before they join the
 * comms log. Chat lines, inbox and comms log are trimmed from the front, so the newest entries
 * stay.
 */
#include "skv/app/model/app.h"

#include <algorithm>
#include <utility>

#include "skv/app/agent/agent.h"
#include "skv/app/paint/asset_roots.h"
#include "skv/app/paint/texture_library.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/window_link.h"
#include "skv/core/ascii_text.h"
#include "skv/core/name_rules.h"
#include "skv/frame_engine/text_markup.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"
#include "skv/lua/world/world_state_mirror.h"

namespace skv {

// The agent starts with default settings so that the pointer is set from the outset; build_app
// later overwrites the state with the user's preferences. World and load are not set here.
App::App() : agent(std::make_unique<AgentState>(new_agent_state(kClaudeAgentId))) {}

App::~App() {
    // The destructor's body runs before the members are destroyed, so the window hears of the end
    // while the App is still whole.
    if (window != nullptr) window->app_gone();
}

// Works before a load state exists: the result then has just the install's storage, with no addon
// folders and no path cache.
AssetRoots asset_roots_of(const App& app) {
    AssetRoots roots;
    roots.storage = app.install.storage;
    if (!app.load) return roots;
    for (const auto& [name, entry] : app.addons().addons) roots.addons.push_back({name, entry.folder});
    roots.path_cache = app.load->path_cache;
    return roots;
}

// Both accessors dereference the load state without a check, so callers must have it set;
// asset_roots_of tests it first for that reason.
EngineWorldState& App::world_state() { return load->world_state; }
const AddonRegistry& App::addons() const { return load->registry; }

namespace {

constexpr std::array<std::uint8_t, 4> kPrintedColor = {0x38, 0xBD, 0xF8, 0xFF};

// Trims to the last cap items in one erase and adds the number removed to the counter, if one is
// given. With cap 3 and five items, excess is 2: the first two go and the counter grows by 2.
template <class T>
void keep_newest(std::vector<T>& items, std::size_t cap, std::uint64_t* dropped = nullptr) {
    if (items.size() <= cap) return;
    const std::size_t excess = items.size() - cap;
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(excess));
    if (dropped != nullptr) *dropped += excess;
}

void push_chat_line(App& app, std::string text, std::array<std::uint8_t, 4> color) {
    app.messages.chat_lines.push_back({std::move(text), color});
    keep_newest(app.messages.chat_lines, kChatLinesCap);
}

// Realms compare without white space and hyphens; letter case counts.
std::string realm_key(std::string_view realm) { return lua::normalise_realm(realm); }

// Returns true when the target was set or cleared, which tells pump_vm to sync the state back to
// Lua. A member that matches no fake player returns false and leaves the old target in place.
bool apply_target_request(App& app, const lua::TargetRequest& request) {
    EngineWorldState& state = app.world_state();
    if (std::holds_alternative<lua::TargetClear>(request)) {
        state.target.reset();
        return true;
    }
    if (std::holds_alternative<lua::TargetPlayer>(request)) {
        // A copy taken at this moment: later changes to the player's state don't reach the target
        // through it.
        UnitState target = state.player;
        target.unit_token = "target";
        state.target = std::move(target);
        return true;
    }
    const auto& member = std::get<lua::TargetMember>(request);
    for (const FakePlayer& player : state.fake_players) {
        if (player.name != member.name) continue;
        // A request without a realm takes the first fake player of that name, whatever the realm.
        if (!member.realm.empty() && realm_key(player.realm) != realm_key(member.realm)) continue;
        UnitState target;
        target.unit_token = "target";
        target.name = player.name;
        target.class_name = player.class_file;
        target.level = player.level;
        target.health_pct = 100;
        target.power_pct = 100;
        state.target = std::move(target);
        return true;
    }
    return false;
}

// Copies each message for its recipients, so it must run before pump_vm moves the batch into the
// comms log.
void route_to_fake_players(App& app, const std::vector<lua::AddonMessageRecord>& batch) {
    const EngineWorldState& state = app.world_state();
    std::vector<lua::AddonMessageRecord> notes;
    for (const lua::AddonMessageRecord& message : batch) {
        if (message.direction != lua::AddonMessageDirection::Sent) continue;
        const std::string& type = message.chat_type;
        const bool group = type == "RAID" || type == "PARTY" || type == "INSTANCE_CHAT";
        const bool guild = type == "GUILD" || type == "OFFICER";
        const bool whisper = type == "WHISPER";
        if (!group && !guild && !whisper) continue;
        for (const FakePlayer& player : state.fake_players) {
            // Guild messages reach fake players whether or not they are in the group; group
            // messages need in_group.
            bool recipient = guild || (group && player.in_group);
            if (whisper) {
                // Either the full name or the bare name matches, ignoring case. A bare name shared
                // by two fake players addresses both.
                recipient = ascii::equals_ignoring_case(message.target, format_player_full_name(player, state.realm_name)) ||
                            ascii::equals_ignoring_case(message.target, player.name);
            }
            if (!recipient) continue;
            if (player.online) {
                app.messages.fake_player_inbox.push_back({player.name, message, std::string()});
            } else if (whisper) {
                lua::AddonMessageRecord note = message;
                note.reason = player.name + " is offline";
                note.direction = lua::AddonMessageDirection::Dropped;
                notes.push_back(std::move(note));
            }
        }
    }
    keep_newest(app.messages.fake_player_inbox, kFakePlayerInboxCap);
    // The notes enter the log ahead of the batch they came from. No trim is needed here, as
    // pump_vm trims the log after adding the batch.
    for (auto& note : notes) app.messages.comms_log.push_back(std::move(note));
}

}  // namespace

void push_dev_log(App& app, DevLogCategory category, std::string text) {
    skv::push_dev_log(app.dev_log, std::move(category), std::move(text));
}

void show_chat_notice_string(App& app, std::string text, std::array<std::uint8_t, 4> color) {
    // Bytes are scaled to the range 0 to 1, so 0x4D becomes about 0.30. Alpha isn't passed on; the
    // fallback chat line keeps it.
    const bool shown = lua::post_chat_notice(*app.world, text, color[0] / 255.0f, color[1] / 255.0f, color[2] / 255.0f);
    if (!shown) push_chat_line(app, std::move(text), color);
}

void drain_load_log(App& app) {
    if (!app.load) return;
    for (LoadLogLine& line : app.load->dev_log) {
        DevLogEntry entry{std::move(line.time), std::move(line.text), std::move(line.category)};
        // Counted as the run report tells them apart: a line that is one of
        // the load's load errors.
        const std::vector<std::string>& load_errors = app.load->load_errors;
        // Must be tested before the entry is moved into the log below, since it compares the
        // entry's text with the load errors for an exact match.
        if (entry.category.kind() == DevLogCategory::Kind::LuaError && !is_blizzard_row(entry) &&
            std::find(load_errors.begin(), load_errors.end(), entry.text) != load_errors.end()) {
            ++app.dev_log.load_error_lines;
        }
        push_dev_log_entry(app.dev_log, std::move(entry));
    }
    app.load->dev_log.clear();
}

void pump_vm(App& app) {
    lua::World& world = *app.world;
    // Load lines go in before the world's own records, so they stand ahead of them in the log.
    drain_load_log(app);

    for (lua::VmLogRecord& record : world.take_pending_log_records()) {
        if (record.category.kind() == DevLogCategory::Kind::ChatMirrored) {
            record.message = strip_text_markup(record.message);
        }
        push_dev_log_entry(app.dev_log, {std::move(record.time), std::move(record.message), std::move(record.category),
                                         std::move(record.frames), record.blizzard});
    }
    // The lines of a pump join the console together and the oldest past the
    // cap leave at once: a loop of prints between two pumps left them one at
    // a time, each moving the whole console down by a line. Lines that a
    // newer full console would push out are never added.
    std::vector<std::string> printed = world.take_printed_lines();
    // The comparison also guards the unsigned subtraction, which would wrap for a short batch.
    // With a cap of 3, five lines start at index 2 and two lines at 0.
    const std::size_t first = printed.size() > kChatLinesCap ? printed.size() - kChatLinesCap : 0;
    for (std::size_t i = first; i < printed.size(); ++i) {
        app.messages.chat_lines.push_back({std::move(printed[i]), kPrintedColor});
    }
    keep_newest(app.messages.chat_lines, kChatLinesCap);

    EngineWorldState& state = app.world_state();
    if (auto edit_mode = world.take_dirty_edit_mode_state()) state.edit_mode = std::move(*edit_mode);
    if (lua::take_auction_house_close_request(world)) state.auction_house.open = false;
    if (lua::take_mailbox_close_request(world)) state.mailbox_open = false;
    if (auto request = lua::take_target_request(world)) {
        // Lua gets the new state just when the target request took effect.
        if (apply_target_request(app, *request)) lua::sync_world_state(world, state);
    }

    std::vector<lua::AddonMessageRecord> batch = world.take_pending_addon_messages();
    if (batch.empty()) return;
    if (!state.fake_players.empty()) route_to_fake_players(app, batch);
    for (auto& message : batch) app.messages.comms_log.push_back(std::move(message));
    // The one trim here that counts what it drops; notes about offline recipients count too.
    keep_newest(app.messages.comms_log, kCommsLogCap, &app.messages.comms_dropped_count);
}

}  // namespace skv
