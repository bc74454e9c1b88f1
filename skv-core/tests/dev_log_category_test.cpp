/*
 * Pins the JSON form of log categories and addon conflict findings, both of which hold one of
 * several alternatives. An alternative without fields is written as its bare name, one with fields
 * as an object whose single key is the name. conflict_finding_from_kind turns a kind text and a
 * detail into a finding, which then becomes part of a ConflictRecord. Whole strings are compared,
 * so key spelling, order and indentation matter.
 */
#include "skv/core/dev_log_category.h"

#include <gtest/gtest.h>

#include "skv/core/dev_log_category_json.h"


namespace skv {
namespace {

TEST(DevLogCategory, WritesValuesWithoutFieldsAsTheirNames) {
    struct Case { DevLogCategory category; DevLogCategory::Kind kind; const char* json; };
    const Case cases[] = {
        {{DevLogCategory::Engine{}}, DevLogCategory::Kind::Engine, "\"Engine\""},
        {{DevLogCategory::Workspace{}}, DevLogCategory::Kind::Workspace, "\"Workspace\""},
        {{DevLogCategory::HotReload{}}, DevLogCategory::Kind::HotReload, "\"HotReload\""},
        {{DevLogCategory::Event{}}, DevLogCategory::Kind::Event, "\"Event\""},
        {{DevLogCategory::CSkvLog{}}, DevLogCategory::Kind::CSkvLog, "\"CSkvLog\""},
        {{DevLogCategory::ChatMirrored{}}, DevLogCategory::Kind::ChatMirrored, "\"ChatMirrored\""},
        {{DevLogCategory::LuaError{}}, DevLogCategory::Kind::LuaError, "\"LuaError\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.category.kind(), c.kind) << c.json;
        EXPECT_EQ(write_json_pretty(c.category), c.json);
    }
    // A default category is Engine, so code that sets none logs under that kind.
    EXPECT_EQ(DevLogCategory{}.kind(), DevLogCategory::Kind::Engine);
}

TEST(DevLogCategory, WritesValuesWithFieldsAsSingleKeyObjects) {
    const DevLogCategory stub{DevLogCategory::UnimplementedApiWarning{"C_Foo.Bar", "MyAddon/Core.lua:12", "nil"}};
    EXPECT_EQ(stub.kind(), DevLogCategory::Kind::UnimplementedApiWarning);
    EXPECT_EQ(write_json_pretty(stub),
              "{\n"
              "  \"UnimplementedApiWarning\": {\n"
              "    \"api_name\": \"C_Foo.Bar\",\n"
              "    \"caller_source\": \"MyAddon/Core.lua:12\",\n"
              "    \"default_return\": \"nil\"\n"
              "  }\n"
              "}");
    // The quotes inside the location must come out escaped, as the text would otherwise end the
    // JSON string early.
    const DevLogCategory ui{DevLogCategory::UiDefinitionWarning{"Frames.xml:3 \"x\""}};
    EXPECT_EQ(write_json_pretty(ui),
              "{\n"
              "  \"UiDefinitionWarning\": {\n"
              "    \"source_location\": \"Frames.xml:3 \\\"x\\\"\"\n"
              "  }\n"
              "}");
    EXPECT_EQ(ui.name(), "UiDefinitionWarning");
    // The two values differ only in the caller source, so equality must compare the fields and not
    // just the kind.
    EXPECT_NE(stub, (DevLogCategory{DevLogCategory::UnimplementedApiWarning{"C_Foo.Bar", "", "nil"}}));
}

TEST(ConflictFinding, MapsTheAuditorsKindTexts) {
    struct Case { const char* kind; ConflictFinding finding; };
    // Matching is exact and case-sensitive. A kind that is not recognised, such as "upgrade",
    // falls back to GlobalPollution and keeps the detail as its source location, while "UPGRADE"
    // has no field for the detail and drops it.
    const Case cases[] = {
        {"UPGRADE", {ConflictFinding::CleanUpgrade{}}},
        {"HASH_MISMATCH", {ConflictFinding::SilentHashMismatch{"detail"}}},
        {"GLOBAL_POLLUTION", {ConflictFinding::GlobalPollution{"detail"}}},
        {"upgrade", {ConflictFinding::GlobalPollution{"detail"}}},
        {"", {ConflictFinding::GlobalPollution{"detail"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(conflict_finding_from_kind(c.kind, "detail"), c.finding) << c.kind;
}

TEST(ConflictRecord, WritesEveryMemberInOrder) {
    // Leaves minor_version and shadowed_addons unset. They are still written, as null and as an
    // empty list, so each record has the same five keys.
    ConflictRecord pollution;
    pollution.symbol_or_library = "_G[\"Counter\"]";
    pollution.active_winner_addon = "MyAddon";
    pollution.finding = conflict_finding_from_kind("GLOBAL_POLLUTION", "Core.lua:4 (missing local?)");
    EXPECT_EQ(write_json_pretty(pollution),
              "{\n"
              "  \"symbol_or_library\": \"_G[\\\"Counter\\\"]\",\n"
              "  \"minor_version\": null,\n"
              "  \"active_winner_addon\": \"MyAddon\",\n"
              "  \"shadowed_addons\": [],\n"
              "  \"finding\": {\n"
              "    \"GlobalPollution\": {\n"
              "      \"source_location\": \"Core.lua:4 (missing local?)\"\n"
              "    }\n"
              "  }\n"
              "}");

    ConflictRecord upgrade;
    upgrade.symbol_or_library = "LibStub";
    // The largest 32-bit value must be written in full as a positive number; a signed 32-bit
    // conversion would turn it into -1.
    upgrade.minor_version = 4294967295u;
    upgrade.active_winner_addon = "B";
    upgrade.shadowed_addons = {"A", "C"};
    upgrade.finding = ConflictFinding{ConflictFinding::CleanUpgrade{}};
    EXPECT_EQ(write_json_pretty(upgrade),
              "{\n"
              "  \"symbol_or_library\": \"LibStub\",\n"
              "  \"minor_version\": 4294967295,\n"
              "  \"active_winner_addon\": \"B\",\n"
              "  \"shadowed_addons\": [\n"
              "    \"A\",\n"
              "    \"C\"\n"
              "  ],\n"
              "  \"finding\": \"CleanUpgrade\"\n"
              "}");

    // Copies the upgrade record and changes only the finding, so the same record is seen once with
    // a bare name and once with an object.
    ConflictRecord mismatch = upgrade;
    mismatch.finding = conflict_finding_from_kind("HASH_MISMATCH", "C registered minor 7 after B");
    const std::string text = write_json_pretty(std::vector<ConflictRecord>{mismatch});
    // Searches for the end of the text only, as the earlier members are covered above. Inside a
    // list each record is indented one level deeper, which puts the members of the finding's
    // object at 6 spaces instead of 4.
    EXPECT_NE(text.find("\"finding\": {\n      \"SilentHashMismatch\": {\n        \"offending_addon\": "
                        "\"C registered minor 7 after B\"\n      }\n    }\n  }\n]"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace skv
