#pragma once
// The JSON names and field tables of the records in recorded_values.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/core/json_record.h"
#include "skv/core/recorded_calls_json.h"
#include "skv/core/recorded_values.h"

namespace skv {

template <>
struct JsonKind<EngineValue> {
    static std::string expected() { return "untagged enum EngineValue"; }
    static JsonResult<EngineValue> read(JsonTextReader& reader);
    static JsonResult<EngineValue> read(const JsonValue& value) { return deserialize_engine_value(value); }
    static void write(JsonWriter& writer, const EngineValue& value);
};

template <>
struct JsonFields<RecordedDisplay> {
    static constexpr std::string_view kName = "RecordedDisplay";
    static auto fields() {
        return std::tuple{json_required("physicalWidth", &RecordedDisplay::physical_width),
                          json_required("physicalHeight", &RecordedDisplay::physical_height),
                          json_required("uiWidth", &RecordedDisplay::ui_width),
                          json_required("uiHeight", &RecordedDisplay::ui_height)};
    }
};

template <>
struct JsonFields<RecordedLocale> {
    static constexpr std::string_view kName = "RecordedLocale";
    static auto fields() {
        return std::tuple{json_required("localeId", &RecordedLocale::locale_id),
                          json_required("localeName", &RecordedLocale::locale_name)};
    }
};

template <>
struct JsonFields<RecordedSpecialization> {
    static constexpr std::string_view kName = "RecordedSpecialization";
    static auto fields() {
        return std::tuple{json_required("id", &RecordedSpecialization::id),
                          json_defaulted("recommended", &RecordedSpecialization::recommended),
                          json_defaulted("allowedForBoost", &RecordedSpecialization::allowed_for_boost),
                          json_defaulted("primaryStat", &RecordedSpecialization::primary_stat),
                          json_defaulted("background", &RecordedSpecialization::background)};
    }
};

template <>
struct JsonFields<RecordedDiminishCategory> {
    static constexpr std::string_view kName = "RecordedDiminishCategory";
    static auto fields() {
        return std::tuple{json_required("category", &RecordedDiminishCategory::category),
                          json_required("name", &RecordedDiminishCategory::name),
                          json_defaulted("icon", &RecordedDiminishCategory::icon)};
    }
};

template <>
struct JsonFields<RecordedSpellDiminish> {
    static constexpr std::string_view kName = "RecordedSpellDiminish";
    static auto fields() {
        return std::tuple{json_defaulted("supported", &RecordedSpellDiminish::supported),
                          json_defaulted("available", &RecordedSpellDiminish::available),
                          json_defaulted("categories", &RecordedSpellDiminish::categories).null_empty(),
                          json_defaulted("rulesets", &RecordedSpellDiminish::rulesets).null_empty(),
                          json_defaulted("tracked", &RecordedSpellDiminish::tracked).null_empty()};
    }
};

template <>
struct JsonFields<CvarDefaultsPayload> {
    static constexpr std::string_view kName = "CvarDefaultsPayload";
    static auto fields() {
        return std::tuple{json_defaulted("values", &CvarDefaultsPayload::values).null_empty()};
    }
};

template <>
struct JsonFields<EngineValuesPayload> {
    static constexpr std::string_view kName = "EngineValuesPayload";
    static auto fields() {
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
};

}  // namespace skv
