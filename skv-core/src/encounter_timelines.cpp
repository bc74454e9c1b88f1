/*
 * Turns parsed JSON into encounter timeline records through the shared record reader, and sums up
 * a recording as a label with its events and encounter id.
 */
#include "skv/core/encounter_timelines.h"

#include "skv/core/encounter_timelines_json.h"
#include "skv/core/json_text_reader.h"

namespace skv {

JsonResult<EncounterTimelinesPayload> deserialize_encounter_timelines_payload(const JsonValue& value) {
    return read_json_value<EncounterTimelinesPayload>(value);
}

JsonResult<EncounterRecording> deserialize_encounter_recording(const JsonValue& value) {
    return read_json_value<EncounterRecording>(value);
}

JsonResult<RecordedEvent> deserialize_recorded_event(const JsonValue& value) {
    return read_json_value<RecordedEvent>(value);
}

RecordingStatus empty_recording_status() {
    return RecordingStatus{"No recording imported", {}, 0};
}

RecordingStatus summarize_recorded_capture(const EncounterRecording& recording) {
    RecordingStatus status;
    status.label = recording.encounter_name.value_or("Recorded capture");
    const auto& id = recording.encounter_id;
    const auto& client = recording.client_version;
    // With both values present, a recording named "Pull" gets a label like "Pull (encounter 12,
    // recorded on 1.0)"; with neither, no brackets are added.
    if (id && client) {
        status.label += " (encounter " + std::to_string(*id) + ", recorded on " + *client + ")";
    } else if (id) {
        status.label += " (encounter " + std::to_string(*id) + ")";
    } else if (client) {
        status.label += " (recorded on " + *client + ")";
    }
    status.events = recording.events;
    // A missing id is stored as 0, so this field alone cannot tell it from a recorded id of 0.
    status.encounter_id = id.value_or(0);
    return status;
}

}  // namespace skv
