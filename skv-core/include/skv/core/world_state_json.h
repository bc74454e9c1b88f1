#pragma once
// The JSON names and field tables of the records in world_state.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <array>
#include <string_view>
#include <utility>

#include "skv/core/character_record_json.h"
#include "skv/core/edit_mode_json.h"
#include "skv/core/json_record.h"
#include "skv/core/world_records_json.h"
#include "skv/core/world_state.h"

namespace skv {

template <>
struct JsonEnumNames<SimulationClockSpeed> {
    static constexpr std::string_view kName = "SimulationClockSpeed";
    static constexpr std::array<std::pair<SimulationClockSpeed, std::string_view>, 3> kValues = {
        {{SimulationClockSpeed::Normal, "Normal"},
         {SimulationClockSpeed::Quarter, "Quarter"},
         {SimulationClockSpeed::Paused, "Paused"}}};
};

// The object form takes missing paths, target, encounter and character as
// none; the array form needs every element up to the last required one,
// the optional ones included, and only its trailing defaulted elements may
// be left off.
template <>
struct JsonKind<EngineWorldState> {
    static std::string expected() { return "struct EngineWorldState"; }
    static JsonResult<EngineWorldState> read(JsonTextReader& reader);
    static JsonResult<EngineWorldState> read(const JsonValue& value);
    static void write(JsonWriter& writer, const EngineWorldState& state);
};

}  // namespace skv
