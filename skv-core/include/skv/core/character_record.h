#pragma once
// The characters that the companion addon records in the real game: who the
// character is, which client recorded it, what the client answered to the
// character panel's API calls, and its achievement progress. The picked
// character travels inside the world-state JSON as its `character` member.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "skv/core/achievement_progress.h"
#include "skv/core/companion_client.h"
#include "skv/core/json_fwd.h"
#include "skv/core/recorded_calls.h"

namespace skv {

struct CharacterRecord {
    std::string name;
    std::string realm;
    std::string class_file;  // the class token, such as "WARRIOR"
    std::optional<std::string> class_name;
    std::string race_file;  // the race token, such as "Scourge"
    std::optional<std::string> race_name;
    // UnitSex("player") in the client's numbering: 1 unknown, 2 male, 3 female.
    std::uint8_t sex = 0;
    std::string faction;
    std::uint32_t level = 0;
    // The game's time() when the record last changed, seconds of the Unix epoch.
    std::optional<std::int64_t> recorded;
    std::optional<CompanionClient> client;
    RecordedCalls calls;
    std::optional<AchievementProgress> achievements;

    bool operator==(const CharacterRecord&) const = default;
};

// The payload of the companion's `characters` data type: character key
// ("Name-Realm") to record, in byte order of the keys. A key is not compared
// with its record's name and realm.
struct CharactersPayload {
    std::map<std::string, CharacterRecord> characters;

    bool operator==(const CharactersPayload&) const = default;
};

JsonResult<CharacterRecord> deserialize_character_record(const JsonValue& value);
JsonResult<CharacterRecord> deserialize_character_record(JsonTextReader& reader);
// The world state's `character` entry: null gives no character.
JsonResult<std::optional<CharacterRecord>> deserialize_optional_character(JsonTextReader& reader);
JsonResult<CharactersPayload> deserialize_characters_payload(const JsonValue& value);

// "{name}-{realm}" exactly as stored: the key under which recordings of one
// character are filed.
std::string format_name_realm(const CharacterRecord& character);

// Appends the world state's `character` member (null when there is none)
// to the object being written.
void serialize_character_field(JsonWriter& writer, const std::optional<CharacterRecord>& character);

}  // namespace skv
