#include "skv/app/devlog/dev_log_rows.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

DevLogEntry entry(DevLogCategory category, std::string text) { return {"t", std::move(text), std::move(category)}; }

TEST(DevLogRows, SplitsBlizzardRowsByTheirOwnRule) {
    DevLog log;
    push_dev_log_entry(log, entry(DevLogCategory{DevLogCategory::LuaError{}}, "[Blizzard UI] a"));
    push_dev_log_entry(log, entry(DevLogCategory{DevLogCategory::LuaError{}}, "[Blizzard UI]"));
    push_dev_log_entry(log, entry(DevLogCategory{DevLogCategory::UnimplementedApiWarning{"X", "middleclass:1", ""}}, "m"));
    push_dev_log_entry(log, entry(DevLogCategory{DevLogCategory::UiDefinitionWarning{"Blizzard_X.xml:1"}}, "u"));
    const auto [blizzard, others] = split_blizzard_rows(log, 0, 99);
    EXPECT_EQ(blizzard, (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(others, (std::vector<std::size_t>{1, 2}));
}

TEST(DevLogRows, PanelShowsRowsByModeOriginAndSearch) {
    const DevLogEntry workspace_error = entry(DevLogCategory{DevLogCategory::LuaError{}}, "Bad ABC value");
    const DevLogEntry blizzard_error = entry(DevLogCategory{DevLogCategory::LuaError{}}, "[Blizzard UI] Bad abc value");
    const DevLogEntry log_line = entry(DevLogCategory{DevLogCategory::CSkvLog{}}, "abc");
    EXPECT_TRUE(dev_log_panel_row_visible(workspace_error, DevLogFilterMode::ErrorsOnly, false, "abc"));
    EXPECT_FALSE(dev_log_panel_row_visible(blizzard_error, DevLogFilterMode::ErrorsOnly, false, "abc"));
    EXPECT_TRUE(dev_log_panel_row_visible(blizzard_error, DevLogFilterMode::ErrorsOnly, true, "abc"));
    EXPECT_FALSE(dev_log_panel_row_visible(log_line, DevLogFilterMode::ErrorsOnly, false, "abc"));
    EXPECT_TRUE(dev_log_panel_row_visible(log_line, DevLogFilterMode::CSkvLogOnly, false, ""));
    EXPECT_FALSE(dev_log_panel_row_visible(log_line, DevLogFilterMode::All, false, "xyz"));
    EXPECT_FALSE(dev_log_panel_row_visible(log_line, DevLogFilterMode::WarningsOnly, false, ""));
}

}  // namespace
}  // namespace skv
