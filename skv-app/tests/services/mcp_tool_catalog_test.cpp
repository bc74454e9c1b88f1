#include "skv/app/agent_tools/mcp_tool_catalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fake_tool_host.h"
#include "skv/app/agent_tools/json_rpc.h"
#include "skv/app/agent/skv_tools.h"
#include "skv/app/agent_tools/tool_dispatch.h"
#include "skv/app/agent_tools/tool_results.h"
#include "skv/core/json_text_reader.h"

namespace skv {
namespace {

using testing::FakeAgentGuide;
using testing::FakeToolHost;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(McpToolCatalog, ToolsListMatchesTheGoldenCatalog) {
    FakeToolHost host;
    FakeAgentGuide guide;
    ToolProgress progress;
    const std::optional<JsonValue> answer = handle_mcp_request(
        host, guide, R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"cursor":"abc"}})", progress);
    ASSERT_TRUE(answer);
    const JsonValue& result = *answer->as_object().find("result");
    std::string golden = read_text("tests/data/mcp_tools_list.json");
    ASSERT_FALSE(golden.empty());
    while (!golden.empty() && golden.back() == '\n') golden.pop_back();
    EXPECT_EQ(pretty_json_text(result), golden);
    // The wire line is the compact form of the same value: one page, no cursor.
    EXPECT_EQ(result.as_object().size(), 1u);
    EXPECT_EQ(compact_json_text(result), compact_json_text(parse_json_text(golden).value()));
}

TEST(McpToolCatalog, ListsTheToolsThatTheDispatcherKnowsInOrder) {
    const JsonValue catalog = mcp_tool_catalog();
    const auto names = tool_names();
    ASSERT_EQ(catalog.as_array().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(catalog.as_array()[i].as_object().find("name")->as_string(), names[i]);
    }
    const std::string line = compact_json_text(catalog.as_array()[11]);
    EXPECT_NE(line.find(R"("properties":{"channel":)"), std::string::npos);
    EXPECT_NE(line.find(R"("required":["prefix","payload","channel","sender"])"), std::string::npos);
}

DevLogEntry entry(DevLogCategory category, std::string text) { return {"00:00:00.000Z", std::move(text), std::move(category)}; }

TEST(McpToolCatalog, SelectsDevLogRowsByKindAndBlizzardOrigin) {
    DevLog log;
    push_dev_log_entry(log, entry(DevLogCategory{DevLogCategory::LuaError{}}, "[Blizzard UI] boom"));
    push_dev_log_entry(log, entry(DevLogCategory{DevLogCategory::LuaError{}}, "[Blizzard UI]"));
    push_dev_log_entry(log, entry(DevLogCategory{DevLogCategory::UnimplementedApiWarning{"F", "Blizzard_X:1", "nil"}}, "w"));
    push_dev_log_entry(log, entry(DevLogCategory{DevLogCategory::UnimplementedApiWarning{"F", "MyAddon:1", "nil"}}, "w"));
    push_dev_log_entry(log, entry(DevLogCategory{DevLogCategory::UiDefinitionWarning{"Blizzard_Y.xml:2"}}, "u"));
    push_dev_log_entry(log, entry(DevLogCategory{DevLogCategory::Engine{}}, "note"));
    const std::size_t n = log.entries.size();
    EXPECT_EQ(matching_dev_log_rows(log, 0, n, false, "errors"), (std::vector<std::size_t>{1}));
    EXPECT_EQ(matching_dev_log_rows(log, 0, n, true, "errors"), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(matching_dev_log_rows(log, 0, n, false, "warnings"), (std::vector<std::size_t>{3}));
    EXPECT_EQ(matching_dev_log_rows(log, 0, n, true, "warnings"), (std::vector<std::size_t>{2, 3, 4}));
    EXPECT_EQ(matching_dev_log_rows(log, 2, n, false, "all"), (std::vector<std::size_t>{3, 5}));
}

TEST(McpToolCatalog, PicksProfilerAddonRows) {
    std::vector<std::string> names = {"MyAddon"};
    blizzard_addon_names(names, {{"Blizzard_A", true, true, std::nullopt},
                                 {"Blizzard_B", true, false, std::nullopt},
                                 {"Blizzard_C", true, true, std::string("DEP_MISSING")},
                                 {"Other", false, true, std::nullopt}});
    EXPECT_EQ(names, (std::vector<std::string>{"MyAddon", "Blizzard_A"}));
    const auto rows = addon_usage_rows({"Idle", "Blizzard_Idle", "middleclass", "Blizzard_Busy"},
                                       {{0, 0}, {0, 0}, {0, 0}, {0, 1.5}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Idle");
    EXPECT_EQ(rows[1].name, "Blizzard_Busy");
}

}  // namespace
}  // namespace skv
