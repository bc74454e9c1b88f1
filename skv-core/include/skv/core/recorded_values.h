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
#include <tuple>
#include <unordered_map>
#include <variant>
#include <vector>

#include "skv/core/json_record.h"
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

template <>
struct JsonKind<EngineValue> {
    static std::string expected() { return "untagged enum EngineValue"; }
    static JsonResult<EngineValue> read(JsonTextReader& reader);
    static JsonResult<EngineValue> read(const JsonValue& value) { return deserialize_engine_value(value); }
    static void write(JsonWriter& writer, const EngineValue& value);
};

// The monitor's size in pixels and UIParent's size in UI units; the UI
// scale is 768 / ui_height.
struct RecordedDisplay {
    double physical_width = 0.0;
    double physical_height = 0.0;
    double ui_width = 0.0;
    double ui_height = 0.0;

    static constexpr std::string_view kJsonName = "RecordedDisplay";
    static auto json_fields() {
        return std::tuple{json_required("physicalWidth", &RecordedDisplay::physical_width),
                          json_required("physicalHeight", &RecordedDisplay::physical_height),
                          json_required("uiWidth", &RecordedDisplay::ui_width),
                          json_required("uiHeight", &RecordedDisplay::ui_height)};
    }
    bool operator==(const RecordedDisplay&) const = default;
};

// One locale the client offers. The companion saves the client's own table,
// so further keys may come along; they are ignored.
struct RecordedLocale {
    std::uint32_t locale_id = 0;
    std::string locale_name;

    static constexpr std::string_view kJsonName = "RecordedLocale";
    static auto json_fields() {
        return std::tuple{json_required("localeId", &RecordedLocale::locale_id),
                          json_required("localeName", &RecordedLocale::locale_name)};
    }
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

    static constexpr std::string_view kJsonName = "RecordedSpecialization";
    static auto json_fields() {
        return std::tuple{json_required("id", &RecordedSpecialization::id),
                          json_defaulted("recommended", &RecordedSpecialization::recommended),
                          json_defaulted("allowedForBoost", &RecordedSpecialization::allowed_for_boost),
                          json_defaulted("primaryStat", &RecordedSpecialization::primary_stat),
                          json_defaulted("background", &RecordedSpecialization::background)};
    }
    bool operator==(const RecordedSpecialization&) const = default;
};

struct RecordedDiminishCategory {
    std::uint32_t category = 0;  // an Enum.SpellDiminishCategory value
    std::string name;
    std::optional<std::uint32_t> icon;  // a texture file ID

    static constexpr std::string_view kJsonName = "RecordedDiminishCategory";
    static auto json_fields() {
        return std::tuple{json_required("category", &RecordedDiminishCategory::category),
                          json_required("name", &RecordedDiminishCategory::name),
                          json_defaulted("icon", &RecordedDiminishCategory::icon)};
    }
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

    static constexpr std::string_view kJsonName = "RecordedSpellDiminish";
    static auto json_fields() {
        return std::tuple{json_defaulted("supported", &RecordedSpellDiminish::supported),
                          json_defaulted("available", &RecordedSpellDiminish::available),
                          json_defaulted("categories", &RecordedSpellDiminish::categories).null_empty(),
                          json_defaulted("rulesets", &RecordedSpellDiminish::rulesets).null_empty(),
                          json_defaulted("tracked", &RecordedSpellDiminish::tracked).null_empty()};
    }
    bool operator==(const RecordedSpellDiminish&) const = default;
};

// Class ID as decimal text to that class's list; null keeps the class
// without a list.
using RecordedSpecializationMap = std::map<std::string, std::optional<std::vector<RecordedSpecialization>>>;

// CVar name, as the client spells it, to its default value.
struct CvarDefaultsPayload {
    std::map<std::string, std::string> values;

    static constexpr std::string_view kJsonName = "CvarDefaultsPayload";
    static auto json_fields() {
        return std::tuple{json_defaulted("values", &CvarDefaultsPayload::values).null_empty()};
    }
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

    static constexpr std::string_view kJsonName = "EngineValuesPayload";
    static auto json_fields() {
        using P = EngineValuesPayload;
        return std::tuple{json_defaulted("values", &P::values).null_empty(),
                          json_defaulted("constants", &P::constants).null_empty(),
                          json_defaulted("enums", &P::enums).null_empty(),
                          json_defaulted("constantTables", &P::constant_tables).null_empty(),
                          json_defaulted("constantStrings", &P::constant_strings).null_empty(),
                          json_defaulted("locales", &P::locales).null_empty(),
                          json_defaulted("allLocales", &P::all_locales).null_empty(),
                          json_defaulted("graphicsApis", &P::graphics_apis).null_empty(),
                          json_defaulted("globalStrings", &P::global_strings).null_empty(),
                          json_defaulted("display", &P::display),
                          json_defaulted("spellDiminish", &P::spell_diminish),
                          json_defaulted("specializations", &P::specializations).null_empty(),
                          json_defaulted("calls", &P::calls),
                          json_defaulted("staticConstants", &P::static_constants)};
    }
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
