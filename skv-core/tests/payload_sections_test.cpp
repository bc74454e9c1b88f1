/*
 * Runs companion data through the envelope import and then through the typed section readers,
 * checking what each reader reports. A section can be absent, present with a payload, or present
 * with an error, and a helper folds these three states into one string for comparison. Data comes
 * in by two routes: the wrapped database object, or a bare legacy timeline passed as the second
 * import argument.
 */
#include "skv/core/payload_sections.h"

#include <gtest/gtest.h>

#include "skv/core/json_record.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"

namespace skv {
namespace {

// Wraps the text as the "data" member of a database and passes no legacy timeline. Text that does
// not parse records a failure but does not stop the test; the import then gets no database at all.
CompanionImport import_data(std::string_view data) {
    auto database = parse_json_text(R"({"data":)" + std::string(data) + "}");
    EXPECT_TRUE(database) << data;
    return import_companion_envelope(database ? std::optional<JsonValue>(*database) : std::nullopt, std::nullopt);
}

template <class Payload>
std::string outcome(const std::optional<PayloadSection<Payload>>& section) {
    // Absence has to be tested first, since the outcome inside can only be reached through a
    // section that exists.
    if (!section) return "absent";
    return section->outcome ? "ok" : section->outcome.error();
}

TEST(PayloadSections, RefusesNewerSchemasAndReadsOlderOnes) {
    // The member names e, c and k are arbitrary: the "type" member decides which reader finds a
    // section. Schema 1 is the newest one read, so 0 passes while 2 and the largest 32-bit value
    // are refused.
    CompanionImport import = import_data(R"({
        "e": {"type":"engineValues","schema":2,"client":{"version":"12.1.5","build":"1"},"payload":{}},
        "c": {"type":"cvarDefaults","schema":0,"payload":{}},
        "k": {"type":"keyBindings","schema":4294967295,"payload":{}}
    })");
    auto engine = read_engine_values_payload(import);
    EXPECT_EQ(outcome(engine), "its format (schema 2) is newer than this SKV reads (1)");
    ASSERT_TRUE(engine);
    // The envelope stays readable after a refusal, so the client version can still be shown beside
    // the error.
    EXPECT_EQ(engine->envelope.client->version, "12.1.5");
    EXPECT_EQ(outcome(read_cvar_defaults_payload(import)), "ok");
    EXPECT_EQ(outcome(read_key_bindings_payload(import)),
              "its format (schema 4294967295) is newer than this SKV reads (1)");
    EXPECT_EQ(outcome(read_characters_payload(import)), "absent");
    EXPECT_EQ(outcome(read_encounter_timelines_payload(import)), "absent");
}

TEST(PayloadSections, ReportsTheReadersMessageWithoutPosition) {
    struct Case { std::string type; std::string payload; std::string outcome; };
    // Payloads are read from an already parsed value, so the messages carry no line or column. One
    // bad member, such as the negative offset deep in a recording, fails the whole section.
    const Case cases[] = {
        {"cvarDefaults", "{}", "ok"},
        {"cvarDefaults", "null", "invalid type: null, expected struct CvarDefaultsPayload"},
        {"engineValues", R"({"values":{"a":true}})", "data did not match any variant of untagged enum EngineValue"},
        {"engineValues", R"({"values":{"a":1,"b":"x"}})", "ok"},
        {"characters", R"({"characters":{"A-B":{"name":"A","realm":"B"}}})", "missing field `classFile`"},
        {"keyBindings", R"({"characters":[]})", "invalid type: sequence, expected a map"},
        {"encounterTimelines", R"({"recordings":[{"events":[{"offset_ms":-1}]}]})",
         "invalid value: integer `-1`, expected u64"},
    };
    for (const Case& c : cases) {
        CompanionImport import =
            import_data(R"({"x":{"type":")" + c.type + R"(","schema":1,"payload":)" + c.payload + "}}");
        // Stays empty if a row's type matches none of the readers below, which then fails the
        // comparison because each expected outcome has text.
        std::string got;
        if (c.type == "cvarDefaults") got = outcome(read_cvar_defaults_payload(import));
        if (c.type == "engineValues") got = outcome(read_engine_values_payload(import));
        if (c.type == "characters") got = outcome(read_characters_payload(import));
        if (c.type == "keyBindings") got = outcome(read_key_bindings_payload(import));
        if (c.type == "encounterTimelines") got = outcome(read_encounter_timelines_payload(import));
        EXPECT_EQ(got, c.outcome) << c.type << " " << c.payload;
    }
}

TEST(PayloadSections, ReadsTheLegacyTimelineAsOneRecording) {
    auto timelines = parse_json_text(R"([{"offset_ms":0,"event":"ENCOUNTER_START","payload":"2902, Boss"},
                                        {"offset_ms":15,"event":"UNIT_AURA","payload":"player aura table updated"}])");
    ASSERT_TRUE(timelines);
    // No database is given here: the bare event array alone must produce the section.
    CompanionImport import = import_companion_envelope(std::nullopt, *timelines);
    auto section = read_encounter_timelines_payload(import);
    ASSERT_TRUE(section);
    ASSERT_TRUE(section->outcome) << section->outcome.error();
    // Stops the test unless there is exactly one recording, because calling back() on an empty
    // list is undefined.
    ASSERT_EQ(section->outcome->recordings.size(), 1u);
    RecordingStatus status = summarize_recorded_capture(section->outcome->recordings.back());
    // The encounter number is taken from the start event's payload: "2902, Boss" yields 2902, both
    // in the label and as a number.
    EXPECT_EQ(status.label, "Recorded capture (encounter 2902)");
    EXPECT_EQ(status.encounter_id, 2902u);
    ASSERT_EQ(status.events.size(), 2u);
    EXPECT_EQ(status.events[1].offset_ms, 15u);
}

}  // namespace
}  // namespace skv
