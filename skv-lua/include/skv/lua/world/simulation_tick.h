#pragma once
// Moving simulated time and delivering outside happenings to the addons:
// the per-frame tick at the world's clock speed, what the next ticks have
// to do, game events, chat messages, chat-frame notices and addon messages
// from other (simulated) players. Each is a thin step around one function
// of the bootstrap, measured as a CPU sample; none reports an error.

#include <cstdint>
#include <optional>
#include <string>

#include "skv/core/world_state.h"

namespace skv::lua {

class World;

struct ScheduledWork {
    // Something (an OnUpdate script, an animation) runs on every tick.
    bool every_tick = false;
    // Game seconds until the next timer or other timed work comes due.
    std::optional<double> next_due;
    bool operator==(const ScheduledWork&) const = default;
};

// Advances the World's simulated time by the delta (a quarter of it at
// Quarter speed; nothing at Paused unless forced) and runs
// __SKV_TickSimulation; answers how many callbacks fired (0 when skipped or
// failed). A tick that fired something is sampled as "OnUpdate + C_Timer Tick".
std::uint64_t tick_simulation(World& world, double delta_seconds, SimulationClockSpeed speed, bool force);

// What __SKV_ScheduledWork reports; nothing due when it fails.
ScheduledWork run_scheduled_work(World& world);

// Syncs the mirror and calls __SKV_FireChatEvent; without a GUID the Lua
// side finds the sender's by name.
void fire_chat_event(World& world, const EngineWorldState& state, const std::string& event, const std::string& text,
                     const std::string& sender, const std::optional<std::string>& guid = std::nullopt);

// Adds a notice to the game's chat frame; false while the world cannot show
// it (no Blizzard UI, no chat frame yet).
bool post_chat_notice(World& world, const std::string& text, float red, float green, float blue);

// Syncs the mirror and hands an addon message from another player to
// __SKV_ReceiveAddonMessage; sampled as "Event: CHAT_MSG_ADDON".
void deliver_addon_message(World& world, const EngineWorldState& state, const std::string& prefix,
                           const std::string& text, const std::string& chat_type, const std::string& sender,
                           const std::string& target);

}  // namespace skv::lua
