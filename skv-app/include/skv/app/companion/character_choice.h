#pragma once
// The recorded character the developer picked, put into the simulated
// world: who the player is, and the whole record whose recorded calls the
// emulated client then answers from.

#include <optional>
#include <string>
#include <vector>

#include "skv/app/devlog/devlog.h"
#include "skv/core/character_record.h"
#include "skv/core/world_state.h"

namespace skv {

// With no choice the default player comes back; a choice that the mounted
// client has no recording of is reported and the default player used, the
// choice kept for a later mount.
void apply_character_choice(EngineWorldState& world_state, const std::optional<std::string>& choice,
                            const std::vector<CharacterRecord>& recorded_characters, DevLog& dev_log);

}  // namespace skv
