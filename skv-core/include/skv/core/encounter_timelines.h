#pragma once
// Encounters captured by the companion addon in the real game for the
// telemetry replay: each recording holds the events from ENCOUNTER_START to
// ENCOUNTER_END (or of a capture started and stopped by hand). Only read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/json_fwd.h"

namespace skv {

struct RecordedEvent {
    // Milliseconds from the start of the capture.
    std::uint64_t offset_ms = 0;
    std::string event;
    // A one-line summary of the event's arguments; shown, never passed on.
    std::string payload;

    bool operator==(const RecordedEvent&) const = default;
};

// Every member may be absent: a capture started by hand has no encounter,
// and values the client kept secret could not be saved.
struct EncounterRecording {
    std::optional<std::uint32_t> encounter_id;
    std::optional<std::string> encounter_name;
    std::optional<std::uint32_t> difficulty_id;
    std::optional<bool> success;
    std::optional<std::int64_t> started;
    // The recording client as version and build joined by a point.
    std::optional<std::string> client_version;
    std::vector<RecordedEvent> events;

    bool operator==(const EncounterRecording&) const = default;
};

// Oldest first; the companion keeps the last ten, the reader sets no limit.
struct EncounterTimelinesPayload {
    std::vector<EncounterRecording> recordings;

    bool operator==(const EncounterTimelinesPayload&) const = default;
};

JsonResult<EncounterTimelinesPayload> deserialize_encounter_timelines_payload(const JsonValue& value);
JsonResult<EncounterRecording> deserialize_encounter_recording(const JsonValue& value);
JsonResult<RecordedEvent> deserialize_recorded_event(const JsonValue& value);

// The recorded encounter that the world holds for replay.
struct RecordingStatus {
    std::string label;
    std::vector<RecordedEvent> events;
    std::uint32_t encounter_id = 0;  // 0 when not recorded
    bool operator==(const RecordingStatus&) const = default;
};

// "No recording imported", no events.
RecordingStatus empty_recording_status();

// The replay form of one recording, labelled from its name ("Recorded
// capture" without one), encounter ID and client version.
RecordingStatus summarize_recorded_capture(const EncounterRecording& recording);

}  // namespace skv
