#include "skv/app/report/report_helpers.h"

#include <gtest/gtest.h>

#include "skv/app/common/byte_size.h"
#include "platform/file_explorer.h"
#include "skv/app/common/zip_writer.h"

namespace skv {
namespace {

DevLogEntry row(std::string time, std::string text, DevLogCategory category = {DevLogCategory::LuaError{}}) {
    return {std::move(time), std::move(text), std::move(category)};
}

TEST(ReportHelpers, GroupsLuaErrorsByFirstLineNewestFirst) {
    DevLog log;
    EXPECT_TRUE(group_errors_by_message(log).empty());
    log.entries = {
        row("10:00:00.000", "engine line", {DevLogCategory::Engine{}}),
        row("10:00:01.000", "Old.lua:1: boom"),
        row("10:00:02.000", "x"),
        row("10:00:03.000", "Core.lua:5: attempt to index nil\r\nstack one"),
        row("10:00:04.000", "core.lua:5: attempt to index nil"),
        row("10:00:05.000", ""),
        row("10:00:06.000", "x", {DevLogCategory::CSkvLog{}}),
        row("10:00:07.000", "x"),
        row("10:00:08.000", "x"),
        row("10:00:09.000", "Core.lua:5: attempt to index nil\nstack two"),
    };
    log.repeats.assign(log.entries.size(), DevLogRepeat{});
    log.repeats[3] = {2, std::string("10:00:03.500")};
    log.repeats[9] = {1, std::nullopt};

    EXPECT_EQ(group_errors_by_message(log),
              (std::vector<ErrorGroup>{
                  {"Core.lua:5: attempt to index nil", "10:00:09.000", 5, 9},
                  {"x", "10:00:08.000", 3, 8},
                  {"", "10:00:05.000", 1, 5},
                  {"core.lua:5: attempt to index nil", "10:00:04.000", 1, 4},
                  {"Old.lua:1: boom", "10:00:01.000", 1, 1},
              }));
}

TEST(ReportHelpers, CapturedCrashMarkdown) {
    lua::CapturedFrame inner;
    inner.index = 0;
    inner.source = "Core.lua";
    inner.line = 12;
    inner.function_name = "OnEvent";
    inner.context = "Error while MyAddon was loading Core.lua";
    inner.locals = {{"self", "table", "table: 0x1", false}, {"info", "nil", "nil", true}};
    inner.upvalues = {{"addon", "string", "\"MyAddon\"", false}};
    lua::CapturedFrame native;
    native.index = 1;
    native.source = "[C]";
    native.line = -1;
    native.function_name = "anonymous";

    EXPECT_EQ(format_captured_crash_markdown(std::string("Core.lua:12: attempt to index nil"), {inner, native}),
              "## The captured Lua crash\n\n```\nCore.lua:12: attempt to index nil\n```\n"
              "\n### #0 OnEvent (Core.lua:12)\n"
              "Error while MyAddon was loading Core.lua\n"
              "- local `self` = `table: 0x1` (table)\n"
              "- local `info` = `nil` (nil)  <- cause\n"
              "- upvalue `addon` = `\"MyAddon\"` (string)\n"
              "\n### #1 anonymous ([C]:0)\n");
    EXPECT_EQ(format_captured_crash_markdown(std::nullopt, {}),
              "## The captured Lua crash\n\n```\n(no message)\n```\n");
}

TEST(ReportHelpers, ReportIdsAndFileNames) {
    for (int i = 0; i < 3; ++i) {
        const std::string id = new_report_id();
        ASSERT_EQ(id.size(), 10u);
        EXPECT_EQ(id.substr(0, 2), "R-");
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF", 2), std::string::npos) << id;
    }
    EXPECT_EQ(report_zip_file_name(0), "SKV-report-0.15.0-19700101-000000.zip");
    EXPECT_EQ(report_zip_file_name(1'700'000'000), "SKV-report-0.15.0-20231114-221320.zip");
}

TEST(ReportHelpers, ReportZipHoldsTheFilesInOrder) {
    const std::string zip = write_report_zip({{"report.md", "# Report\n"}, {"errors.md", ""}}, 0).value();
    EXPECT_EQ(zip, write_zip({{"report.md", "# Report\n"}, {"errors.md", ""}}, 0).value());
    EXPECT_LT(zip.find("report.md"), zip.find("errors.md"));
}

TEST(ReportHelpers, ByteSizes) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    for (const Case& c : {Case{0, "0 B"}, Case{1023, "1023 B"}, Case{1024, "1.0 KB"}, Case{1280, "1.2 KB"},
                          Case{1536, "1.5 KB"}, Case{1'048'575, "1024.0 KB"}, Case{1'048'576, "1.0 MB"},
                          Case{5ull << 40, "5242880.0 MB"}}) {
        EXPECT_EQ(format_byte_size(c.bytes), c.text) << c.bytes;
    }
}

TEST(ReportHelpers, ExplorerSelectsTheFileInOneQuotedArgument) {
    EXPECT_EQ(platform::explorer_select_argument("C:\\Users\\A B\\exports\\r.md"),
              "/select,\"C:\\Users\\A B\\exports\\r.md\"");
}

}  // namespace
}  // namespace skv
