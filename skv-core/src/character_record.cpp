/*
 * Reads character records, alone, optional or as a payload of several, by handing each form to its
 * JsonKind reader. It also writes an optional record as an object member and forms the name-realm
 * text.
 */
#include "skv/core/character_record.h"

#include "skv/core/character_record_json.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_writer.h"

namespace skv {

JsonResult<CharacterRecord> deserialize_character_record(const JsonValue& value) {
    return JsonKind<CharacterRecord>::read(value);
}

JsonResult<CharacterRecord> deserialize_character_record(JsonTextReader& reader) {
    return JsonKind<CharacterRecord>::read(reader);
}

JsonResult<std::optional<CharacterRecord>> deserialize_optional_character(JsonTextReader& reader) {
    return JsonKind<std::optional<CharacterRecord>>::read(reader);
}

JsonResult<CharactersPayload> deserialize_characters_payload(const JsonValue& value) {
    return JsonKind<CharactersPayload>::read(value);
}

std::string format_name_realm(const CharacterRecord& character) {
    return character.name + "-" + character.realm;
}

// Needs a writer inside an open object. The key is written even when there is no character.
void serialize_character_field(JsonWriter& writer, const std::optional<CharacterRecord>& character) {
    writer.key("character");
    JsonKind<std::optional<CharacterRecord>>::write(writer, character);
}

}  // namespace skv
