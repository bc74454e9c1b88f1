#pragma once
// The section readers: each takes one data type out of a companion import,
// refuses a payload format newer than this build reads, and reads the
// payload into its record. A missing data type is no error.

#include <optional>
#include <string>

#include "skv/core/character_record.h"
#include "skv/core/companion_envelope.h"
#include "skv/core/encounter_timelines.h"
#include "skv/core/recorded_bindings.h"
#include "skv/core/recorded_values.h"
#include "skv/core/result.h"

namespace skv {

// The envelope read (payload value included), so a caller can name the
// client and companion that wrote it, with the payload record or the
// message of why it cannot be read.
template <class Payload>
struct PayloadSection {
    CompanionEnvelope envelope;
    Result<Payload, std::string> outcome;
};

std::optional<PayloadSection<CharactersPayload>> read_characters_payload(const CompanionImport& import);
std::optional<PayloadSection<KeyBindingsPayload>> read_key_bindings_payload(const CompanionImport& import);
std::optional<PayloadSection<CvarDefaultsPayload>> read_cvar_defaults_payload(const CompanionImport& import);
std::optional<PayloadSection<EngineValuesPayload>> read_engine_values_payload(const CompanionImport& import);
std::optional<PayloadSection<EncounterTimelinesPayload>> read_encounter_timelines_payload(
    const CompanionImport& import);

}  // namespace skv
