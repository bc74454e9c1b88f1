#include "skv/app/report/run_report.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

void push(DevLog& log, std::string text, DevLogCategory category) {
    push_dev_log_entry(log, DevLogEntry{"10:00:00.000", std::move(text), std::move(category)});
}

DevLogCategory lua_error() { return {DevLogCategory::LuaError{}}; }
DevLogCategory api(std::string caller) {
    return {DevLogCategory::UnimplementedApiWarning{"C_Foo.Get", std::move(caller), "nil"}};
}
DevLogCategory ui(std::string location) { return {DevLogCategory::UiDefinitionWarning{std::move(location)}}; }

TEST(RunReport, CountsTheRunsRowsOnly) {
    DevLog log;
    push(log, "before the run", lua_error());
    const std::uint64_t mark = dev_log_mark(log);
    for (int i = 0; i < 5; ++i) push(log, "stub", api("Core.lua:3"));
    for (int i = 0; i < 3; ++i) push(log, "Frames.xml:2: unknown attribute", ui("Frames.xml:2"));
    push(log, "[Blizzard UI] boom", lua_error());
    push(log, "[Blizzard UI] boom", lua_error());
    push(log, "stub", api("Blizzard_Foo.lua:1"));
    push(log, "load failed", lua_error());
    push(log, "runtime failure", lua_error());

    RunReportInputs inputs;
    inputs.mark = mark;
    inputs.load_errors = {"load failed"};
    inputs.tests = {{"a", std::nullopt, true, {}, std::nullopt}, {"b", "t.lua", false, {"bad"}, "tb"}};
    inputs.not_loading = {{"Old", "INTERFACE_VERSION"}, {"Dep", "DEP_MISSING"}};
    const RunReport report = assemble_run_report(log, inputs);

    ASSERT_EQ(report.unimplemented_api_warnings.size(), 1u);
    EXPECT_EQ(report.unimplemented_api_warnings[0].count, 5u);
    ASSERT_EQ(report.ui_definition_warnings.size(), 1u);
    EXPECT_EQ(report.ui_definition_warnings[0].count, 3u);
    EXPECT_EQ(report.ui_definition_warnings[0].message, "unknown attribute");
    EXPECT_EQ(report.blizzard_ui_errors, 2u);
    EXPECT_EQ(report.blizzard_ui_warnings, 1u);
    EXPECT_EQ(report.runtime_errors, std::vector<std::string>{"runtime failure"});
    EXPECT_EQ(report.skipped_out_of_date, std::vector<std::string>{"Old"});
    EXPECT_EQ(report.passed, 1u);
    EXPECT_EQ(report.failed, 1u);
    EXPECT_FALSE(report.success);
}

TEST(RunReport, SuccessNeedsAPassAndNoLoadError) {
    DevLog log;
    RunReportInputs none;
    EXPECT_FALSE(assemble_run_report(log, none).success);
    RunReportInputs passing;
    passing.tests = {{"a", std::nullopt, true, {}, std::nullopt}};
    EXPECT_TRUE(assemble_run_report(log, passing).success);
    passing.load_errors = {"x"};
    EXPECT_FALSE(assemble_run_report(log, passing).success);
}

TEST(RunReport, JsonLeavesOutAnAbsentFilterAndWritesNulls) {
    DevLog log;
    RunReportInputs inputs;
    inputs.generated_at_unix = 7;
    inputs.loadout = "workspace";
    inputs.vm_reload_ms = 1.5;
    inputs.tests = {{"a", std::nullopt, true, {}, std::nullopt}, {"b", "t.lua", false, {"bad"}, "tb"}};
    const std::string text = write_run_report_json(assemble_run_report(log, inputs));
    EXPECT_EQ(text.find("\"filter\""), std::string::npos);
    EXPECT_NE(text.find("\"skv_version\": \"0.15.0\",\n  \"generated_at_unix\": 7,\n  \"workspace_addon\": null,\n"
                        "  \"loadout\": \"workspace\","),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"client_build\": null"), std::string::npos);
    EXPECT_NE(text.find("{\n      \"name\": \"a\",\n      \"passed\": true,\n      \"message\": null\n    }"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"name\": \"b\",\n      \"file\": \"t.lua\",\n      \"passed\": false,\n"
                        "      \"message\": \"bad\",\n      \"traceback\": \"tb\""),
              std::string::npos);

    inputs.filter = "combat";
    const auto value = run_report_to_value(assemble_run_report(log, inputs));
    ASSERT_TRUE(value.has_value());
    const JsonObject& object = value->as_object();
    EXPECT_EQ(object.begin()->key, "blizzard_ui_errors");
    ASSERT_NE(object.find("filter"), nullptr);
}

// An addon's messages may quote bytes that aren't UTF-8; the report is
// still JSON text, with U+FFFD for each broken part.
TEST(RunReport, JsonRepairsTextThatIsntUtf8) {
    DevLog log;
    RunReportInputs inputs;
    inputs.tests = {{"caf\xE9", std::nullopt, false, {"caf\xE9 \xC3"}, std::nullopt}};
    inputs.load_errors = {"Runtime error loading A/Core.lua: \xFF"};
    const std::string text = write_run_report_json(assemble_run_report(log, inputs));
    EXPECT_NE(text.find("\"name\": \"caf\xEF\xBF\xBD\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"message\": \"caf\xEF\xBF\xBD \xEF\xBF\xBD\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Runtime error loading A/Core.lua: \xEF\xBF\xBD\""), std::string::npos) << text;
    const auto value = run_report_to_value(assemble_run_report(log, inputs));
    EXPECT_TRUE(value.has_value()) << value.error();
}

}  // namespace
}  // namespace skv
