/*
 * Checks how a recorded character is loaded into the engine's world state and how the state
 * returns to the default player. apply_character_choice() gets a "Name-Realm" key or nothing,
 * looks it up among the records, and writes the result to the world and a line to the log. The
 * test applies several choices to the same world in turn, so each one also has to undo the one
 * before.
 */
#include "skv/app/companion/character_choice.h"

#include <gtest/gtest.h>


namespace skv {
namespace {

// A record with its main fields filled in. It is built anew on each call, so a test can change its
// copy and still compare against an untouched one.
CharacterRecord thrall() {
    CharacterRecord record;
    record.name = "Thrall";
    record.realm = "Nagrand";
    record.class_file = "SHAMAN";
    record.class_name = "Shaman";
    record.race_file = "Orc";
    record.sex = 2;
    record.faction = "Horde";
    record.level = 80;
    record.client = CompanionClient{"12.0.5", "64814", std::nullopt, std::nullopt, "retail"};
    // A nil among the returns is kept by its count.
    record.calls.functions["UnitStat"]["player,1"] = {JsonValue(), JsonValue(std::int64_t{512})};
    // Recorded calls are kept by function and then by their arguments joined with commas, such as
    // "player,1". A call without arguments has the empty key.
    record.calls.functions["GetCombatRating"]["1"] = {JsonValue(std::int64_t{7})};
    record.calls.functions["GetNumSpecializations"][""] = {JsonValue(std::int64_t{3})};
    return record;
}

std::vector<std::string> lines(const DevLog& log) {
    std::vector<std::string> out;
    for (const auto& entry : log.entries) out.push_back(entry.text);
    return out;
}

TEST(CharacterChoice, LoadsTheChosenCharacterAndFallsBack) {
    EngineWorldState world = default_engine_world_state();
    // Taken before any choice is applied, to compare against after each fallback.
    const EngineWorldState defaults = world;
    // Has no class name and no client. The log must then use the class file, "WARRIOR", and leave
    // out the "recorded on" part.
    CharacterRecord bare = thrall();
    bare.name = "Garrosh";
    bare.class_file = "WARRIOR";
    bare.class_name.reset();
    bare.client.reset();
    const std::vector<CharacterRecord> records{bare, thrall()};
    DevLog log;

    apply_character_choice(world, "Thrall-Nagrand", records, log);
    EXPECT_EQ(world.player.name, "Thrall");
    EXPECT_EQ(world.realm_name, "Nagrand");
    // The player's class_name takes the record's class file, "SHAMAN", not its display name
    // "Shaman".
    EXPECT_EQ(world.player.class_name, "SHAMAN");
    EXPECT_EQ(world.player_race, "Orc");
    EXPECT_EQ(world.player_faction, "Horde");
    EXPECT_EQ(world.player.level, 80u);
    ASSERT_TRUE(world.character.has_value());
    EXPECT_EQ(*world.character, thrall());

    // Garrosh is loaded just before the unknown name, so a fallback that did nothing would leave
    // him in place.
    apply_character_choice(world, "Garrosh-Nagrand", records, log);
    apply_character_choice(world, "Jaina-Proudmoore", records, log);
    EXPECT_EQ(world.player.name, defaults.player.name);
    EXPECT_FALSE(world.character.has_value());
    EXPECT_EQ(
        lines(log),
        (std::vector<std::string>{
            "Loaded the recorded character Thrall-Nagrand (80 Shaman, recorded on 12.0.5.64814): the stats pane and "
            "stat calls answer as it.",
            "Loaded the recorded character Garrosh-Nagrand (80 WARRIOR): the stats pane and stat calls answer as it.",
            "The character Jaina-Proudmoore picked in the Scenarios panel isn't recorded by SKV_Companion here; using "
            "SKV's player.",
        }));

    // Loads a character again, so that choosing none has something to undo.
    apply_character_choice(world, "Thrall-Nagrand", records, log);
    apply_character_choice(world, std::nullopt, records, log);
    EXPECT_EQ(world.player.name, defaults.player.name);
    EXPECT_EQ(world.realm_name, defaults.realm_name);
    EXPECT_FALSE(world.character.has_value());
}

}  // namespace
}  // namespace skv
