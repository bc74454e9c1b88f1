#pragma once
// Values that the install's files do not hold, recorded by the companion
// addon in the real game: the CVar defaults, and the engine values (build
// texts, engine constants, Enum and Constants tables, locales, graphics APIs,
// encrypted global strings, the player's display, the diminishing-returns
// system, each class's specialisations, static constants and the answers to
// engine calls that do not depend on the character). Only read, never written.
//
// The companion's saved Lua tables arrive converted to JSON: an empty table
// as null (so most lists and maps read null as empty), a whole number as an
// integer, NaN and the infinities as null.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "skv/core/json_fwd.h"
#include "skv/core/recorded_calls.h"

namespace skv {

// One recorded engine value: a number (any JSON number, held as a 64-bit
// float) or a text. A string that spells a number stays text.
struct EngineValue {
    std::variant<double, std::string> value;

    static EngineValue number(double n) { return EngineValue{n}; }
    static EngineValue text(std::string s) { return EngineValue{std::move(s)}; }
    bool is_number() const { return value.index() == 0; }
    double as_number() const { return std::get<double>(value); }
    const std::string& as_text() const { return std::get<std::string>(value); }
    bool operator==(const EngineValue&) const = default;
};

// The number form is tried before the text form; anything else is refused
// with "data did not match any variant of untagged enum EngineValue".
JsonResult<EngineValue> deserialize_engine_value(const JsonValue& value);

// The monitor's size in pixels and UIParent's size in UI units; the UI
// scale is 768 / ui_height.
struct RecordedDisplay {
    double physical_width = 0.0;
    double physical_height = 0.0;
    double ui_width = 0.0;
    double ui_height = 0.0;

    bool operator==(const RecordedDisplay&) const = default;
};

// One locale the client offers. The companion saves the client's own table,
// so further keys may come along; they are ignored.
struct RecordedLocale {
    std::uint32_t locale_id = 0;
    std::string locale_name;

    bool operator==(const RecordedLocale&) const = default;
};

// One specialisation of a class, in the client's order; the install's own
// data about it is looked up by id.
struct RecordedSpecialization {
    std::uint32_t id = 0;
    bool recommended = false;
    bool allowed_for_boost = false;
    std::optional<std::uint32_t> primary_stat;  // an LE_UNIT_STAT_* value
    std::optional<std::string> background;

    bool operator==(const RecordedSpecialization&) const = default;
};

struct RecordedDiminishCategory {
    std::uint32_t category = 0;  // an Enum.SpellDiminishCategory value
    std::string name;
    std::optional<std::uint32_t> icon;  // a texture file ID

    bool operator==(const RecordedDiminishCategory&) const = default;
};

// Ruleset name to its category values. A ruleset whose list was empty in the
// game arrives as null and keeps its key with no list, distinct from an
// empty list.
using DiminishRulesetMap = std::map<std::string, std::optional<std::vector<std::uint32_t>>>;

struct RecordedSpellDiminish {
    bool supported = false;
    bool available = false;
    std::vector<RecordedDiminishCategory> categories;
    DiminishRulesetMap rulesets;
    DiminishRulesetMap tracked;

    bool operator==(const RecordedSpellDiminish&) const = default;
};

// Class ID as decimal text to that class's list; null keeps the class
// without a list.
using RecordedSpecializationMap = std::map<std::string, std::optional<std::vector<RecordedSpecialization>>>;

// CVar name, as the client spells it, to its default value.
struct CvarDefaultsPayload {
    std::map<std::string, std::string> values;

    bool operator==(const CvarDefaultsPayload&) const = default;
};

struct EngineValuesPayload {
    // "buildDate", "localizedVersion", "buildInfo", "GetMinRenderScale", ...
    std::map<std::string, EngineValue> values;
    // The globals LE_*, NUM_LE_* and WOW_PROJECT_*.
    std::map<std::string, double> constants;
    std::map<std::string, std::map<std::string, double>> enums;
    std::map<std::string, std::map<std::string, double>> constant_tables;
    std::map<std::string, std::map<std::string, std::string>> constant_strings;
    std::vector<RecordedLocale> locales;
    std::vector<RecordedLocale> all_locales;
    std::vector<std::string> graphics_apis;
    // Global strings that the install keeps encrypted.
    std::map<std::string, std::string> global_strings;
    std::optional<RecordedDisplay> display;
    std::optional<RecordedSpellDiminish> spell_diminish;
    RecordedSpecializationMap specializations;
    RecordedCalls calls;
    // An object, even an empty one, gives a map.
    std::optional<std::map<std::string, EngineValue>> static_constants;

    bool operator==(const EngineValuesPayload&) const = default;
};

JsonResult<EngineValuesPayload> deserialize_engine_values_payload(const JsonValue& value);
JsonResult<CvarDefaultsPayload> deserialize_cvar_defaults_payload(const JsonValue& value);
JsonResult<RecordedDisplay> deserialize_recorded_display(const JsonValue& value);
JsonResult<RecordedLocale> deserialize_recorded_locale(const JsonValue& value);
JsonResult<std::vector<RecordedLocale>> deserialize_recorded_locales(const JsonValue& value);
JsonResult<RecordedSpecialization> deserialize_recorded_specialization(const JsonValue& value);
JsonResult<std::vector<RecordedSpecialization>> deserialize_recorded_specializations(const JsonValue& value);
JsonResult<RecordedSpellDiminish> deserialize_recorded_spell_diminish(const JsonValue& value);
JsonResult<RecordedDiminishCategory> deserialize_recorded_diminish_category(const JsonValue& value);
JsonResult<std::vector<RecordedDiminishCategory>> deserialize_recorded_diminish_categories(const JsonValue& value);
JsonResult<DiminishRulesetMap> deserialize_diminish_ruleset_map(const JsonValue& value);

// The recorded specialisations by numeric class ID. A key that is not a
// decimal unsigned 32-bit number (one leading "+" and leading zeros allowed)
// is left out; of keys naming one number, the one sorting last wins ("7"
// over "07" and "+7"); a class without a list gets an empty one.
std::unordered_map<std::uint32_t, std::vector<RecordedSpecialization>> specializations_by_class_id(
    const RecordedSpecializationMap& specializations);

}  // namespace skv
