#include "skv/core/recorded_values.h"

#include "skv/core/ascii_text.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"
#include "skv/core/recorded_values_json.h"

namespace skv {

namespace {

constexpr const char* kNoEngineValue = "data did not match any variant of untagged enum EngineValue";

std::optional<std::uint32_t> parse_class_id(std::string_view key) {
    const std::optional<std::uint64_t> number = ascii::parse_u64(key);
    if (!number || *number > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

}  // namespace

JsonResult<EngineValue> deserialize_engine_value(const JsonValue& value) {
    if (value.is_number()) return EngineValue::number(value.as_number());
    if (value.is_string()) return EngineValue::text(value.as_string());
    return unexpected(JsonError{kNoEngineValue});
}

JsonResult<EngineValue> JsonKind<EngineValue>::read(JsonTextReader& reader) {
    // Like the value source: the whole value is taken, then the forms tried.
    JsonValue value = SKV_TRY(reader.read_value());
    auto engine_value = deserialize_engine_value(value);
    if (!engine_value) return unexpected(reader.error_after(kNoEngineValue));
    return engine_value;
}

void JsonKind<EngineValue>::write(JsonWriter& writer, const EngineValue& value) {
    if (value.is_number()) writer.write_float(value.as_number());
    else writer.write_string(value.as_text());
}

JsonResult<EngineValuesPayload> deserialize_engine_values_payload(const JsonValue& value) {
    return read_json_value<EngineValuesPayload>(value);
}

JsonResult<CvarDefaultsPayload> deserialize_cvar_defaults_payload(const JsonValue& value) {
    return read_json_value<CvarDefaultsPayload>(value);
}

JsonResult<RecordedDisplay> deserialize_recorded_display(const JsonValue& value) {
    return read_json_value<RecordedDisplay>(value);
}

JsonResult<RecordedLocale> deserialize_recorded_locale(const JsonValue& value) {
    return read_json_value<RecordedLocale>(value);
}

JsonResult<std::vector<RecordedLocale>> deserialize_recorded_locales(const JsonValue& value) {
    return read_json_value<std::vector<RecordedLocale>>(value);
}

JsonResult<RecordedSpecialization> deserialize_recorded_specialization(const JsonValue& value) {
    return read_json_value<RecordedSpecialization>(value);
}

JsonResult<std::vector<RecordedSpecialization>> deserialize_recorded_specializations(const JsonValue& value) {
    return read_json_value<std::vector<RecordedSpecialization>>(value);
}

JsonResult<RecordedSpellDiminish> deserialize_recorded_spell_diminish(const JsonValue& value) {
    return read_json_value<RecordedSpellDiminish>(value);
}

JsonResult<RecordedDiminishCategory> deserialize_recorded_diminish_category(const JsonValue& value) {
    return read_json_value<RecordedDiminishCategory>(value);
}

JsonResult<std::vector<RecordedDiminishCategory>> deserialize_recorded_diminish_categories(const JsonValue& value) {
    return read_json_value<std::vector<RecordedDiminishCategory>>(value);
}

JsonResult<DiminishRulesetMap> deserialize_diminish_ruleset_map(const JsonValue& value) {
    return read_json_value<DiminishRulesetMap>(value);
}

std::unordered_map<std::uint32_t, std::vector<RecordedSpecialization>> specializations_by_class_id(
    const RecordedSpecializationMap& specializations) {
    std::unordered_map<std::uint32_t, std::vector<RecordedSpecialization>> by_class;
    for (const auto& [key, list] : specializations) {
        std::optional<std::uint32_t> class_id = parse_class_id(key);
        if (!class_id) continue;
        by_class.insert_or_assign(*class_id, list.value_or(std::vector<RecordedSpecialization>{}));
    }
    return by_class;
}

}  // namespace skv
