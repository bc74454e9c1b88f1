#pragma once
// The JSON names and field tables of the records in character_record.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/core/achievement_progress_json.h"
#include "skv/core/character_record.h"
#include "skv/core/companion_client_json.h"
#include "skv/core/json_record.h"
#include "skv/core/recorded_calls_json.h"

namespace skv {

template <>
struct JsonFields<CharacterRecord> {
    static constexpr std::string_view kName = "CharacterRecord";
    // Written inside the world state with absent optional members left out.
    static constexpr bool kOmitAbsent = true;
    static auto fields() {
        return std::tuple{json_required("name", &CharacterRecord::name),
                          json_required("realm", &CharacterRecord::realm),
                          json_required("classFile", &CharacterRecord::class_file),
                          json_defaulted("className", &CharacterRecord::class_name),
                          json_required("raceFile", &CharacterRecord::race_file),
                          json_defaulted("raceName", &CharacterRecord::race_name),
                          json_required("sex", &CharacterRecord::sex),
                          json_required("faction", &CharacterRecord::faction),
                          json_required("level", &CharacterRecord::level),
                          json_defaulted("recorded", &CharacterRecord::recorded),
                          json_defaulted("client", &CharacterRecord::client),
                          json_defaulted("calls", &CharacterRecord::calls),
                          json_defaulted("achievements", &CharacterRecord::achievements)};
    }
};

template <>
struct JsonFields<CharactersPayload> {
    static constexpr std::string_view kName = "CharactersPayload";
    static auto fields() {
        return std::tuple{json_defaulted("characters", &CharactersPayload::characters).null_empty()};
    }
};

}  // namespace skv
