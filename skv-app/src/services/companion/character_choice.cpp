/*
 * Puts the chosen recorded character into the world state, or drops the recorded one when nothing
 * is chosen or the choice isn't among the records. The choice is matched against
 * format_name_realm's text, and the first match wins. Both outcomes of a made choice are logged;
 * having no choice isn't.
 */
#include "skv/app/companion/character_choice.h"

#include <fmt/format.h>

#include "skv/app/companion/companion_files.h"

namespace skv {

namespace {

void log_engine(DevLog& log, std::string text) {
    push_dev_log(log, DevLogCategory{DevLogCategory::Engine{}}, std::move(text));
}

}  // namespace

void apply_character_choice(EngineWorldState& world_state, const std::optional<std::string>& choice,
                            const std::vector<CharacterRecord>& recorded_characters, DevLog& dev_log) {
    if (!choice) {
        drop_recorded_character(world_state);
        return;
    }
    for (const CharacterRecord& record : recorded_characters) {
        if (format_name_realm(record) != *choice) continue;
        world_state.player.name = record.name;
        world_state.realm_name = record.realm;
        // The world's class_name gets the record's class_file, while the log below prefers the
        // record's class_name and falls back to class_file.
        world_state.player.class_name = record.class_file;
        world_state.player_race = record.race_file;
        world_state.player_faction = record.faction;
        world_state.player_sex = record.sex;
        world_state.player.level = record.level;
        // The whole record is kept besides the fields copied out of it above.
        world_state.character = record;
        const std::string recorded_on =
            record.client ? fmt::format(", recorded on {}", format_client_version(*record.client)) : std::string();
        log_engine(dev_log,
                   fmt::format("Loaded the recorded character {} ({} {}{}): the stats pane and stat calls answer "
                               "as it.",
                               *choice, record.level, record.class_name.value_or(record.class_file), recorded_on));
        return;
    }
    log_engine(dev_log, fmt::format("The character {} picked in the Scenarios panel isn't recorded by {} here; using "
                                    "SKV's player.",
                                    *choice, kCompanionName));
    drop_recorded_character(world_state);
}

}  // namespace skv
