#pragma once
// The Fake players tab's actions on the App: adding, editing and removing
// the simulated other players (each change pushed into the Lua world, a
// roster change fired as GROUP_ROSTER_UPDATE), and the messages the
// developer sends as them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/world_records.h"
#include "skv/lua/world/diagnostics.h"

namespace skv {

struct App;

// The name trimmed, when it is not empty and no fake player has it already
// (compared ignoring ASCII letter case).
std::optional<std::string> new_fake_player_name(const std::vector<FakePlayer>& players, std::string_view typed);

// Appends a level-80 online player in the group and fires the roster change.
void add_fake_player(App& app, const std::string& name, const std::string& realm, const std::string& class_file);

// Writes the edited player over the one of the same name; the roster event
// follows a change of group membership, and a change of online state or
// level of a member.
void edit_fake_player(App& app, const FakePlayer& edited);

// Removes the player and the replies waiting for it.
void remove_fake_player(App& app, const std::string& name);

// Queues an addon message from the player, due after its reply latency on
// the simulated clock; a name no player has queues nothing.
void send_fake_player_addon_message(App& app, const std::string& name, const std::string& prefix,
                                    const std::string& payload, const std::string& chat_type);

// A whisper from the player, at once whatever its state.
void send_fake_player_whisper(App& app, const std::string& name, const std::string& text);

// Keeps the reply typed for the waiting message at the index until it is
// sent; nothing when the entry is gone.
void set_awaiting_reply_text(App& app, std::size_t index, const std::string& reply);

// Answers the waiting message at the index: Echo sends its own text back,
// a reply text sends that, none ignores it. The entry leaves the list.
void answer_awaiting_reply(App& app, std::size_t index, const std::optional<std::string>& reply);

// The newest comms-log record the player sent or was sent (its sender or
// target begins with the name and a hyphen); none when they never talked.
const lua::AddonMessageRecord* last_fake_player_traffic(const App& app, std::string_view name);

}  // namespace skv
