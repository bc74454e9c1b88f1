#include "skv/app/report/report_helpers.h"

#include <gtest/gtest.h>

#include "skv/app/common/byte_size.h"
#include "platform/file_explorer.h"
#include "skv/app/common/zip_writer.h"

namespace skv {
namespace {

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
