#include "skv/core/payload_sections.h"

#include "skv/core/character_record_json.h"
#include "skv/core/encounter_timelines_json.h"
#include "skv/core/json_value.h"
#include "skv/core/recorded_bindings_json.h"
#include "skv/core/recorded_values_json.h"

namespace skv {

namespace {

template <class Payload>
Result<Payload, std::string> read_payload(const CompanionEnvelope& envelope) {
    if (envelope.schema > kHighestPayloadSchema) {
        return unexpected("its format (schema " + std::to_string(envelope.schema) + ") is newer than this SKV reads (" +
                          std::to_string(kHighestPayloadSchema) + ")");
    }
    auto payload = read_json_value<Payload>(envelope.payload);
    if (!payload) return unexpected(std::move(payload).error().message);
    return std::move(*payload);
}

template <class Payload>
std::optional<PayloadSection<Payload>> read_section(const CompanionImport& import, std::string_view type) {
    auto found = import.envelopes.find(type);
    if (found == import.envelopes.end()) return std::nullopt;
    return std::optional<PayloadSection<Payload>>(
        std::in_place, PayloadSection<Payload>{found->second, read_payload<Payload>(found->second)});
}

}  // namespace

std::optional<PayloadSection<CharactersPayload>> read_characters_payload(const CompanionImport& import) {
    return read_section<CharactersPayload>(import, "characters");
}

std::optional<PayloadSection<KeyBindingsPayload>> read_key_bindings_payload(const CompanionImport& import) {
    return read_section<KeyBindingsPayload>(import, "keyBindings");
}

std::optional<PayloadSection<CvarDefaultsPayload>> read_cvar_defaults_payload(const CompanionImport& import) {
    return read_section<CvarDefaultsPayload>(import, "cvarDefaults");
}

std::optional<PayloadSection<EngineValuesPayload>> read_engine_values_payload(const CompanionImport& import) {
    return read_section<EngineValuesPayload>(import, "engineValues");
}

std::optional<PayloadSection<EncounterTimelinesPayload>> read_encounter_timelines_payload(
    const CompanionImport& import) {
    return read_section<EncounterTimelinesPayload>(import, "encounterTimelines");
}

}  // namespace skv
