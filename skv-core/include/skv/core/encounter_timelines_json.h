#pragma once
// The JSON names and field tables of the records in encounter_timelines.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/core/encounter_timelines.h"
#include "skv/core/json_record.h"

namespace skv {

template <>
struct JsonFields<RecordedEvent> {
    static constexpr std::string_view kName = "RecordedEvent";
    static auto fields() {
        return std::tuple{json_defaulted("offset_ms", &RecordedEvent::offset_ms),
                          json_defaulted("event", &RecordedEvent::event),
                          json_defaulted("payload", &RecordedEvent::payload)};
    }
};

template <>
struct JsonFields<EncounterRecording> {
    static constexpr std::string_view kName = "EncounterRecording";
    static auto fields() {
        using R = EncounterRecording;
        return std::tuple{json_defaulted("encounterID", &R::encounter_id),
                          json_defaulted("encounterName", &R::encounter_name),
                          json_defaulted("difficultyID", &R::difficulty_id),
                          json_defaulted("success", &R::success),
                          json_defaulted("started", &R::started),
                          json_defaulted("clientVersion", &R::client_version),
                          json_defaulted("events", &R::events).null_empty()};
    }
};

template <>
struct JsonFields<EncounterTimelinesPayload> {
    static constexpr std::string_view kName = "EncounterTimelinesPayload";
    static auto fields() {
        return std::tuple{json_defaulted("recordings", &EncounterTimelinesPayload::recordings).null_empty()};
    }
};

}  // namespace skv
