#include "skv/app/devlog/devlog.h"

#include <gtest/gtest.h>

#include "skv/app/devlog/crash_state.h"

namespace skv {
namespace {

DevLogEntry entry(std::string time, std::string text, DevLogCategory category) {
    return {std::move(time), std::move(text), std::move(category)};
}

DevLogCategory lua_error() { return {DevLogCategory::LuaError{}}; }
DevLogCategory engine() { return {DevLogCategory::Engine{}}; }
DevLogCategory api(std::string name, std::string caller, std::string ret) {
    return {DevLogCategory::UnimplementedApiWarning{std::move(name), std::move(caller), std::move(ret)}};
}

TEST(DevLog, MergesRepeatedLuaErrorsIntoOneRow) {
    DevLog log;
    push_dev_log_entry(log, entry("10:00:00.000", "boom", lua_error()));
    push_dev_log_entry(log, entry("10:00:01.000", "boom", lua_error()));
    push_dev_log_entry(log, entry("10:00:02.000", "boom", lua_error()));
    ASSERT_EQ(log.entries.size(), 1u);
    // A merged repeat changes no row: views built from the rows stand.
    EXPECT_EQ(log.revision, 1u);
    ASSERT_EQ(log.errors.rows.size(), 1u);
    EXPECT_EQ(log.errors.rows[0].occurrences, 3u);
    EXPECT_EQ(export_dev_log_text(log), "[10:00:00.000] boom (x3, last at 10:00:02.000)");
}

// Addon code may print or raise bytes that aren't UTF-8; the log holds
// text, and the same bytes still merge into one row.
TEST(DevLog, RepairsTextThatIsntUtf8) {
    DevLog log;
    push_dev_log_entry(log, entry("t1", "caf\xE9", lua_error()));
    push_dev_log_entry(log, entry("t2", "caf\xE9", lua_error()));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].text, "caf\xEF\xBF\xBD");
    ASSERT_EQ(log.errors.rows.size(), 1u);
    EXPECT_EQ(log.errors.rows[0].occurrences, 2u);
}

TEST(DevLog, MergesApiWarningsByApiAndCallerOnly) {
    DevLog log;
    push_dev_log_entry(log, entry("t1", "a", api("GetFoo", "Core.lua:3", "nil")));
    push_dev_log_entry(log, entry("t2", "b", api("GetFoo", "Core.lua:3", "0")));
    push_dev_log_entry(log, entry("t3", "c", api("GetFoo", "Core.lua:4", "nil")));
    // The same texts as another kind never merge.
    push_dev_log_entry(log, entry("t4", "same", engine()));
    push_dev_log_entry(log, entry("t5", "same", engine()));
    push_dev_log_entry(log, entry("t6", "same", DevLogCategory{DevLogCategory::ChatMirrored{}}));
    push_dev_log_entry(log, entry("t7", "same", DevLogCategory{DevLogCategory::ChatMirrored{}}));
    ASSERT_EQ(log.entries.size(), 6u);
    const auto& first = std::get<DevLogCategory::UnimplementedApiWarning>(log.entries[0].category.value);
    EXPECT_EQ(first.default_return, "nil");
    EXPECT_EQ(log.repeats[0].count, 1u);
    // Two call sites, however often each called.
    EXPECT_EQ(dev_log_addon_warnings(log), 2u);
}

TEST(DevLog, CapDropsTheOldestFiveHundredAtOnce) {
    DevLog log;
    push_dev_log_entry(log, entry("t", "old error", lua_error()));
    for (int i = 1; i < 5000; ++i) push_dev_log_entry(log, entry("t", "line " + std::to_string(i), engine()));
    EXPECT_EQ(log.entries.size(), 5000u);
    EXPECT_EQ(log.dropped, 0u);
    push_dev_log_entry(log, entry("t", "line 5000", engine()));
    EXPECT_EQ(log.entries.size(), 4501u);
    EXPECT_EQ(log.dropped, 500u);
    EXPECT_EQ(log.entries.front().text, "line 500");
    EXPECT_EQ(export_dev_log_text(log).rfind("(500 older rows were dropped; the log keeps the last 5000)\n", 0), 0u);

    // The dropped error's key is gone: a repeat starts a new row.
    push_dev_log_entry(log, entry("t", "old error", lua_error()));
    EXPECT_EQ(log.entries.size(), 4502u);
    EXPECT_EQ(log.repeats.back().count, 0u);
    // A repeat of a kept row changes no row number.
    push_dev_log_entry(log, entry("t", "old error", lua_error()));
    EXPECT_EQ(dev_log_mark(log), 500u + 4502u);
}

TEST(DevLog, ClearRestartsNumbering) {
    DevLog log;
    for (int i = 0; i < 5001; ++i) push_dev_log_entry(log, entry("t", std::to_string(i), engine()));
    clear_dev_log(log);
    EXPECT_EQ(export_dev_log_text(log), "");
    EXPECT_EQ(dev_log_mark(log), 0u);
}

TEST(DevLog, ForgottenMergesStartASecondRow) {
    DevLog log;
    push_dev_log_entry(log, entry("t1", "boom", lua_error()));
    forget_dev_log_merges(log);
    push_dev_log_entry(log, entry("t2", "boom", lua_error()));
    push_dev_log_entry(log, entry("t3", "boom", lua_error()));
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.repeats[0].count, 0u);
    EXPECT_EQ(log.repeats[1].count, 1u);
}

TEST(DevLog, OnlyFirstOccurrencesReachTheCrashState) {
    reset_crash_state();
    DevLog log;
    push_dev_log_entry(log, entry("t1", "boom", lua_error()));
    push_dev_log_entry(log, entry("t2", "boom", lua_error()));
    EXPECT_EQ(crash_state_snapshot().recent_lines, std::vector<std::string>{"[t1] boom"});
}

TEST(DevLog, BlizzardRows) {
    DevLog log;
    push_dev_log_entry(log, entry("t", "[Blizzard UI] x", lua_error()));
    push_dev_log_entry(log, entry("t", "mine", lua_error()));
    push_dev_log_entry(log, entry("t", "w", api("A", "Blizzard_Foo.lua:1", "")));
    push_dev_log_entry(log, entry("t", "w", DevLogCategory{DevLogCategory::UiDefinitionWarning{"Blizzard_X.xml:2"}}));
    push_dev_log_entry(log, entry("t", "[Blizzard UI] y", engine()));
    EXPECT_EQ(dev_log_blizzard_rows(log), 3u);
}

}  // namespace
}  // namespace skv
