/*
 * Checks how encounter recordings are read from parsed JSON, level by level: a payload holds
 * recordings, and a recording holds events. Texts go through the JSON parser first and then to the
 * deserializer under test, whose result is compared as a struct or as an error text. The last test
 * builds recordings directly and checks the label and values that a status takes from them.
 */
#include "skv/core/encounter_timelines.h"

#include <gtest/gtest.h>

#include "skv/core/encounter_timelines_json.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"

namespace skv {
namespace {

// Uses EXPECT because ASSERT needs a function that returns void. On a parse failure the test is
// marked failed and goes on with a default value.
JsonValue json(std::string_view text) {
    auto value = parse_json_text(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : JsonValue();
}

// Gives success and failure the same string form, so one table can hold both.
template <class T>
std::string outcome(const JsonResult<T>& result) {
    return result ? "ok" : result.error().text();
}

TEST(EncounterTimelinesPayload, ReadsRecordingsInOrder) {
    // A missing list, an empty array and an explicit null all mean no recordings.
    for (const char* text : {"{}", "[]", R"({"recordings":null})"}) {
        auto payload = deserialize_encounter_timelines_payload(json(text));
        ASSERT_TRUE(payload) << text;
        EXPECT_TRUE(payload->recordings.empty());
    }
    std::string eleven = R"({"recordings":[)";
    // Builds [[0],[1],...,[10]], recordings in array form whose first element is the encounter ID.
    // Eleven of them make the order visible: sorted as text, 10 would come right after 1 and 9
    // would be last.
    for (int i = 0; i < 11; ++i) eleven += (i ? "," : "") + std::string("[") + std::to_string(i) + "]";
    eleven += "]}";
    auto payload = deserialize_encounter_timelines_payload(json(eleven));
    ASSERT_TRUE(payload);
    ASSERT_EQ(payload->recordings.size(), 11u);
    EXPECT_EQ(payload->recordings.back().encounter_id, 10u);

    struct Case { std::string text; std::string error; };
    // One bad payload deep inside an event fails the whole read, and the message names the value
    // but not its place. A recording may be empty, as {} is, but not null. An array with more
    // elements than the struct has members is refused.
    const Case cases[] = {
        {R"({"recordings":{}})", "invalid type: map, expected a sequence"},
        {R"({"recordings":[{},{"events":[{"payload":null}]}]})", "invalid type: null, expected a string"},
        {R"({"recordings":[{"events":[{"payload":5}]}]})", "invalid type: integer `5`, expected a string"},
        {R"({"recordings":[{"events":[{"payload":{}}]}]})", "invalid type: map, expected a string"},
        {R"({"recordings":[{"events":[{"payload":[]}]}]})", "invalid type: sequence, expected a string"},
        {R"({"recordings":[null]})", "invalid type: null, expected struct EncounterRecording"},
        {"[[],[]]", "invalid length 2, expected fewer elements in array"},
        {"\"x\"", "invalid type: string \"x\", expected struct EncounterTimelinesPayload"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome(deserialize_encounter_timelines_payload(json(c.text))), c.error) << c.text;
    }
}

TEST(EncounterRecording, ReadsOptionalMembers) {
    auto empty = deserialize_encounter_recording(json("{}"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, EncounterRecording{});
    auto only_id = deserialize_encounter_recording(json("[2050]"));
    ASSERT_TRUE(only_id);
    EXPECT_EQ(only_id->encounter_id, 2050u);
    EXPECT_FALSE(only_id->encounter_name);
    EXPECT_TRUE(only_id->events.empty());

    auto full = deserialize_encounter_recording(json(
        R"({"encounterID":4294967295,"encounterName":"Boss","difficultyID":16,"success":false,"started":-3,
            "clientVersion":"12.1.5.70575","events":[[0,"ENCOUNTER_START","2050, Boss"],{"event":"UNIT_AURA"}],
            "notes":{"x":1}})"));
    // The unknown member "notes" is ignored, even though it holds an object.
    ASSERT_TRUE(full) << full.error().text();
    EXPECT_EQ(full->encounter_id, 4294967295u);
    // Comparing with false also proves that the value is present, since an empty optional is not
    // equal to false.
    EXPECT_EQ(full->success, false);
    EXPECT_EQ(full->started, -3);
    ASSERT_EQ(full->events.size(), 2u);
    EXPECT_EQ(full->events[0], (RecordedEvent{0, "ENCOUNTER_START", "2050, Boss"}));
    // An event without an offset or payload gets 0 and an empty text.
    EXPECT_EQ(full->events[1], (RecordedEvent{0, "UNIT_AURA", ""}));

    struct Case { std::string text; std::string error; };
    const Case cases[] = {
        {R"({"encounterID":null})", "ok"},
        {R"({"encounterID":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"encounterID":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"success":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"success":null})", "ok"},
        {R"({"clientVersion":12})", "invalid type: integer `12`, expected a string"},
        {R"({"events":{}})", "invalid type: map, expected a sequence"},
        {"[null,null,null,null,null,null,null,null]", "invalid length 8, expected fewer elements in array"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(deserialize_encounter_recording(json(c.text))), c.error) << c.text;
}

TEST(RecordedEvent, ReadsOffsetsAndTexts) {
    struct Case { std::string text; std::string error; };
    // Unlike the recording's encounterID and success, an event's members can be left out but not
    // set to null.
    const Case cases[] = {
        {R"({"offset_ms":0})", "ok"},
        {R"({"offset_ms":18446744073709551615})", "ok"},
        {R"({"offset_ms":-1})", "invalid value: integer `-1`, expected u64"},
        {R"({"offset_ms":2.5})", "invalid type: floating point `2.5`, expected u64"},
        {R"({"offset_ms":null})", "invalid type: null, expected u64"},
        {R"({"event":null})", "invalid type: null, expected a string"},
        {R"([1,"E","p",4])", "invalid length 4, expected fewer elements in array"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(deserialize_recorded_event(json(c.text))), c.error) << c.text;
}

TEST(RecordingStatus, LabelsFromNameEncounterAndClient) {
    struct Case { std::optional<std::string> name; std::optional<std::uint32_t> id; std::optional<std::string> client;
                  std::string label; };
    // The parentheses hold the encounter and the client, joined by a comma, and disappear when
    // both are missing. Without a name the label starts with "Recorded capture".
    const Case cases[] = {
        {"Boss", 2902u, std::nullopt, "Boss (encounter 2902)"},
        {"Boss", 2902u, "12.1.5.70575", "Boss (encounter 2902, recorded on 12.1.5.70575)"},
        {std::nullopt, std::nullopt, "12.1.5.70575", "Recorded capture (recorded on 12.1.5.70575)"},
        {std::nullopt, std::nullopt, std::nullopt, "Recorded capture"},
    };
    for (const Case& c : cases) {
        EncounterRecording recording;
        recording.encounter_name = c.name;
        recording.encounter_id = c.id;
        recording.client_version = c.client;
        recording.events = {RecordedEvent{5, "ENCOUNTER_END", "2902, success=1"}};
        RecordingStatus status = summarize_recorded_capture(recording);
        EXPECT_EQ(status.label, c.label);
        // A missing ID becomes 0, even though the event's payload starts with 2902: the events
        // aren't searched for it.
        EXPECT_EQ(status.encounter_id, c.id.value_or(0));
        EXPECT_EQ(status.events, recording.events);
    }
    EXPECT_EQ(empty_recording_status().label, "No recording imported");
    EXPECT_EQ(empty_recording_status().encounter_id, 0u);
}

}  // namespace
}  // namespace skv
