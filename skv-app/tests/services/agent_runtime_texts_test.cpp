#include "skv/app/agent/agent_runtime_texts.h"

#include <gtest/gtest.h>

#include "skv/app/agent_tools/json_rpc.h"
#include "skv/core/json_text_reader.h"

namespace skv {
namespace {

JsonArray array(std::string_view text) { return parse_json_text(text).value().as_array(); }

TEST(AgentRuntimeTexts, WritesStatusAndCounts) {
    EXPECT_EQ(open_file_status_text(std::nullopt), "Opening");
    EXPECT_EQ(open_file_status_text("ui.xml"), "Opening ui.xml");
    const std::pair<std::uint64_t, std::string> counts[] = {{0, "0"},          {12, "12"},         {123, "123"},
                                                            {1234, "1,234"},   {12345, "12,345"},  {123456, "123,456"},
                                                            {1234567, "1,234,567"}};
    for (const auto& [count, text] : counts) EXPECT_EQ(group_thousands(count), text);
}

TEST(AgentRuntimeTexts, SummarisesToolCallContent) {
    EXPECT_EQ(tool_call_content_summary(array(
                  R"([{"type":"content","content":{"type":"text","text":""}},{"type":"diff"},{"path":"x"},)"
                  R"({"type":"content","content":{"type":"image"}},{"type":"terminal"},{"type":"diff","path":"a.lua"}])")),
              (std::vector<std::string>{"Changed a file", "[image]", "[terminal]", "Changed a.lua"}));
}

TEST(AgentRuntimeTexts, ReadsALineWindowOfAFile) {
    const std::string text = "a\nb\r\nc\n";
    const auto content = [&](std::optional<std::uint64_t> line, std::optional<std::uint64_t> limit) {
        return read_text_file_content(line, limit, text).as_object().find("content")->as_string();
    };
    EXPECT_EQ(content(2, 1), "b\r\n");
    EXPECT_EQ(content(5, std::nullopt), "");
    EXPECT_EQ(content(std::nullopt, 0), "");
    EXPECT_EQ(content(std::nullopt, std::nullopt), text);
    EXPECT_EQ(content(0, 2), content(1, 2));
    EXPECT_EQ(content(1, 2), "a\nb\r\n");
}

TEST(AgentRuntimeTexts, ReadsSessionOptionChoices) {
    const auto choices = config_option_choices(array(
        R"([{"value":"a","name":"A"},{"name":"Group","options":[{"value":"b","name":"B","description":"d"},{"value":"","name":"E"}]},{"value":"c"}])"));
    EXPECT_EQ(choices, (std::vector<ConfigChoice>{{"a", "A", ""}, {"b", "B", "d"}, {"c", "", ""}}));
    EXPECT_EQ(effort_choices({"high", "\xC3\x9F" "x", ""}),
              (std::vector<ConfigChoice>{{"high", "High", ""}, {"\xC3\x9Fx", "SSx", ""}, {"", "", ""}}));
}

}  // namespace
}  // namespace skv
