/*
 * Follows companion data through import_companion_envelope, which takes the saved object and an
 * optional legacy timeline and returns envelopes filed by type plus a list of error texts. Current
 * envelopes sit under "data"; older layouts sit beside it and are converted into envelopes marked
 * legacy. A current envelope takes precedence over a converted one of the same type. Entries that
 * cannot be read are reported, and the rest are still imported.
 */
#include "skv/core/companion_envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "skv/core/companion_envelope_json.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"

namespace skv {
namespace {

// A syntax error marks the test as failed but does not stop it, so the caller goes on with a
// default JsonValue.
JsonValue json(std::string_view text) {
    auto value = parse_json_text(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : JsonValue();
}

// Lists the types in the order of the envelopes map, which is sorted, so the expected lists do not
// follow the input order.
std::vector<std::string> types_of(const CompanionImport& import) {
    std::vector<std::string> types;
    for (const auto& entry : import.envelopes) types.push_back(entry.first);
    return types;
}

TEST(CompanionEnvelope, FilesEnvelopesByTheirOwnType) {
    // The type member decides where an entry is filed, not its key under "data". Entries a and b
    // are both "characters" and the later one, b, replaces a. Entry h uses the array form, where
    // values are matched by position: the empty array is its client and -7 its recorded time.
    CompanionImport import = import_companion_envelope(json(R"({"data":{
        "a": {"type":"characters","schema":1,"payload":{"characters":null}},
        "b": {"type":"characters","schema":1,"addonVersion":"1.2.0","payload":{"from":"b"}},
        "c": {"type":"engineValues","schema":2,"client":null,"payload":1},
        "d": {"type":"collections","schema":1},
        "e": {"type":"keyBindings"},
        "f": {"type":"cvarDefaults","schema":1.0},
        "g": "text",
        "h": ["encounterTimelines",1,null,[],-7,{"recordings":null},false]
    }})"),
                                                       std::nullopt);
    EXPECT_EQ(types_of(import),
              (std::vector<std::string>{"characters", "collections", "encounterTimelines", "engineValues"}));
    // Each error starts with the entry's key under "data", since a type may be missing. A schema
    // of 1.0 is refused because a float does not count as an integer.
    EXPECT_EQ(import.errors, (std::vector<std::string>{
                                 "e: not a data type envelope (missing field `schema`)",
                                 "f: not a data type envelope (invalid type: floating point `1.0`, expected u32)",
                                 "g: not a data type envelope (invalid type: string \"text\", expected struct "
                                 "CompanionEnvelope)",
                             }));
    const CompanionEnvelope& characters = import.envelopes.at("characters");
    EXPECT_EQ(characters.payload, json(R"({"from":"b"})"));
    EXPECT_EQ(characters.addon_version, "1.2.0");
    const CompanionEnvelope& engine = import.envelopes.at("engineValues");
    EXPECT_EQ(engine.schema, 2u);
    EXPECT_FALSE(engine.client);
    EXPECT_FALSE(engine.recorded);
    const CompanionEnvelope& timelines = import.envelopes.at("encounterTimelines");
    EXPECT_EQ(timelines.recorded, -7);
    ASSERT_TRUE(timelines.client);
    EXPECT_EQ(*timelines.client, CompanionClient{});
    EXPECT_FALSE(timelines.legacy);
    // A type without support is still imported and only listed here, so "collections" is both
    // among the envelopes and in this list.
    EXPECT_EQ(unsupported_envelope_types(import), std::vector<std::string>{"collections"});
}

TEST(CompanionEnvelope, AbsentPayloadStaysNull) {
    // A missing payload is not an error: the envelope is kept with a null payload.
    CompanionImport import =
        import_companion_envelope(json(R"({"data":{"x":{"type":"keyBindings","schema":1,"client":null}}})"), {});
    ASSERT_EQ(import.envelopes.count("keyBindings"), 1u);
    EXPECT_TRUE(import.envelopes.at("keyBindings").payload.is_null());
    EXPECT_TRUE(import.errors.empty());
}

TEST(CompanionEnvelope, ConvertsOlderCvarAndEngineLayouts) {
    // Both layouts hold cvarDefaults, and the one under "data" wins, so the value "2" is not seen.
    // engineValues exists only in the older layout, where version, build and interface move into
    // the client stamp and only "values" stays in the payload.
    CompanionImport import = import_companion_envelope(json(R"({
        "data": {"x": {"type":"cvarDefaults","schema":1,"payload":{"values":{"a":"1"}}}},
        "cvarDefaults": {"version":"9","values":{"b":"2"}},
        "engineValues": {"version":11,"build":"70575","interface":110200,"recorded":1700000000,
                         "values":{"buildDate":"Oct"}}
    })"),
                                                       std::nullopt);
    EXPECT_EQ(import.envelopes.at("cvarDefaults").payload, json(R"({"values":{"a":"1"}})"));
    const CompanionEnvelope& engine = import.envelopes.at("engineValues");
    EXPECT_TRUE(engine.legacy);
    EXPECT_EQ(engine.schema, 1u);
    EXPECT_FALSE(engine.addon_version);
    ASSERT_TRUE(engine.client);
    // The older layout may hold the version as a number; it is turned into text, so 11 becomes
    // "11".
    EXPECT_EQ(engine.client->version, "11");
    EXPECT_EQ(engine.client->build, "70575");
    EXPECT_EQ(engine.client->interface, 110200u);
    EXPECT_EQ(engine.recorded, 1700000000);
    EXPECT_EQ(engine.payload, json(R"({"values":{"buildDate":"Oct"}})"));

    struct Case { std::string older; std::optional<std::uint32_t> interface; std::string version; };
    // Conversion is lenient where a current envelope would be refused. An interface that is
    // negative, fractional or past 4294967295 is dropped, and a version that is neither text nor
    // number becomes empty. Without "values" the payload still has that key, set to null.
    const Case cases[] = {
        {R"({"interface":-1})", std::nullopt, ""},
        {R"({"interface":110200.5})", std::nullopt, ""},
        {R"({"interface":4294967296})", std::nullopt, ""},
        {R"({"version":1.5,"interface":4294967295})", 4294967295u, "1.5"},
        {R"({"version":true})", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        CompanionImport older = import_companion_envelope(json(R"({"cvarDefaults":)" + c.older + "}"), std::nullopt);
        const CompanionEnvelope& envelope = older.envelopes.at("cvarDefaults");
        EXPECT_EQ(envelope.client->interface, c.interface) << c.older;
        EXPECT_EQ(envelope.client->version, c.version) << c.older;
        EXPECT_EQ(envelope.payload, json(R"({"values":null})")) << c.older;
    }
    // Even a value that is no object gives an envelope, with a default client and no recorded
    // time.
    CompanionImport not_object = import_companion_envelope(json(R"({"engineValues":"x"})"), std::nullopt);
    const CompanionEnvelope& bare = not_object.envelopes.at("engineValues");
    EXPECT_EQ(*bare.client, CompanionClient{});
    EXPECT_FALSE(bare.recorded);
}

TEST(CompanionEnvelope, TurnsTheLegacyTimelineIntoARecording) {
    struct Case { std::string events; std::string encounter_id; };
    // The encounter id is the part of the payload before the first comma, trimmed and read as an
    // unsigned 32-bit number: "  +2050 , Boss" gives 2050. A minus sign, a value of 4294967296,
    // other text or a payload that is not a string gives null. Other events are passed over, so
    // with starts 7 and 8 after a UNIT_AURA the id is 7.
    const Case cases[] = {
        {R"([{"event":"ENCOUNTER_START","payload":"2902,Boss,16,20"}])", "2902"},
        {R"([{"event":"ENCOUNTER_START","payload":"2050, Boss"}])", "2050"},
        {R"([{"event":"ENCOUNTER_START","payload":"  +2050 , Boss"}])", "2050"},
        {R"([{"event":"ENCOUNTER_START","payload":"2050"}])", "2050"},
        {R"([{"event":"ENCOUNTER_START","payload":"<secret>, Boss"}])", "null"},
        {R"([{"event":"ENCOUNTER_START","payload":"-5, Boss"}])", "null"},
        {R"([{"event":"ENCOUNTER_START","payload":"4294967296"}])", "null"},
        {R"([{"event":"ENCOUNTER_START","payload":2050}])", "null"},
        {R"([{"event":"UNIT_AURA","payload":"1"},{"event":"ENCOUNTER_START","payload":"7"},
             {"event":"ENCOUNTER_START","payload":"8"}])", "7"},
        {R"(["ENCOUNTER_START",{"event":"START_LOOT_ROLL","payload":"rollID=1"}])", "null"},
    };
    for (const Case& c : cases) {
        CompanionImport import = import_companion_envelope(std::nullopt, json(c.events));
        ASSERT_EQ(import.envelopes.count("encounterTimelines"), 1u) << c.events;
        const CompanionEnvelope& envelope = import.envelopes.at("encounterTimelines");
        EXPECT_TRUE(envelope.legacy);
        EXPECT_EQ(envelope.schema, 1u);
        EXPECT_FALSE(envelope.client);
        // The events go into the recording unchanged, including entries that are not objects, so
        // an unreadable id does not lose any of them.
        EXPECT_EQ(envelope.payload,
                  json(R"({"recordings":[{"encounterID":)" + c.encounter_id + R"(,"events":)" + c.events + "}]}"))
            << c.events;
    }
    // An empty array, or a value that is not an array, makes no envelope at all.
    EXPECT_TRUE(import_companion_envelope(std::nullopt, json("[]")).envelopes.empty());
    EXPECT_TRUE(import_companion_envelope(std::nullopt, json(R"({"1":{}})")).envelopes.empty());
    // The envelope under "data" is kept although its recordings are null: its presence alone stops
    // the legacy timeline from being used.
    CompanionImport kept = import_companion_envelope(
        json(R"({"data":{"t":{"type":"encounterTimelines","schema":1,"payload":{"recordings":null}}}})"),
        json(R"([{"event":"ENCOUNTER_START","payload":"1"}])"));
    EXPECT_FALSE(kept.envelopes.at("encounterTimelines").legacy);
}

TEST(CompanionEnvelope, ConvertsNonFiniteFloatsToNull) {
    JsonObject object;
    object.set("nan", JsonValue(std::nan("")));
    object.set("inf", JsonValue(std::numeric_limits<double>::infinity()));
    // JSON has no notation for NaN or infinity. The conversion also goes into arrays and objects,
    // changing only such values; 1.5 and the integer -3 stay as they are.
    object.set("list", JsonArray{JsonValue(1.5), JsonValue(-std::numeric_limits<double>::infinity()), JsonValue(-3)});
    EXPECT_EQ(convert_envelope_value(JsonValue(object)), json(R"({"inf":null,"list":[1.5,null,-3],"nan":null})"));
}

TEST(CompanionEnvelope, FormatsTheClientVersion) {
    EXPECT_EQ(format_client_version(CompanionClient{"12.0.5", "66102"}), "12.0.5.66102");
    EXPECT_EQ(format_client_version(CompanionClient{}), ".");
}

}  // namespace
}  // namespace skv
