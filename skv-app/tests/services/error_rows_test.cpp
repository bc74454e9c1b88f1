// The Errors tab's record of Lua errors, filled through the dev log: one
// row per first line, the newest first, and a cap that drops the row seen
// least recently.

#include "skv/app/devlog/error_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skv/app/devlog/devlog.h"

namespace skv {
namespace {

DevLogEntry row(std::string time, std::string text, DevLogCategory category = {DevLogCategory::LuaError{}}) {
    return {std::move(time), std::move(text), std::move(category)};
}

struct Shown {
    std::string first_line;
    std::string last_at;
    std::uint64_t occurrences = 0;
    std::string text;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> shown_rows(const DevLog& log) {
    std::vector<Shown> rows;
    for (const ErrorRow* error : error_rows_newest_first(log.errors)) {
        rows.push_back({error->first_line, error->last_at, error->occurrences, error->text});
    }
    return rows;
}

TEST(ErrorRows, GroupsLuaErrorsByFirstLineNewestFirst) {
    DevLog log;
    EXPECT_TRUE(error_rows_newest_first(log.errors).empty());
    for (DevLogEntry entry : {
             row("10:00:00.000", "engine line", {DevLogCategory::Engine{}}),
             row("10:00:01.000", "Old.lua:1: boom"),
             row("10:00:02.000", "x"),
             row("10:00:03.000", "Core.lua:5: attempt to index nil\r\nstack one"),
             row("10:00:03.250", "Core.lua:5: attempt to index nil\r\nstack one"),
             row("10:00:03.500", "Core.lua:5: attempt to index nil\r\nstack one"),
             row("10:00:04.000", "core.lua:5: attempt to index nil"),
             row("10:00:05.000", ""),
             row("10:00:06.000", "x", {DevLogCategory::CSkvLog{}}),
             row("10:00:07.000", "x"),
             row("10:00:08.000", "x"),
             row("10:00:09.000", "Core.lua:5: attempt to index nil\nstack two"),
             row("10:00:09.500", "Core.lua:5: attempt to index nil\nstack two"),
         }) {
        push_dev_log_entry(log, std::move(entry));
    }

    // Case matters; the newest occurrence's whole text is the row's.
    EXPECT_EQ(shown_rows(log), (std::vector<Shown>{
                                   {"Core.lua:5: attempt to index nil", "10:00:09.500", 5,
                                    "Core.lua:5: attempt to index nil\nstack two"},
                                   {"x", "10:00:08.000", 3, "x"},
                                   {"", "10:00:05.000", 1, ""},
                                   {"core.lua:5: attempt to index nil", "10:00:04.000", 1,
                                    "core.lua:5: attempt to index nil"},
                                   {"Old.lua:1: boom", "10:00:01.000", 1, "Old.lua:1: boom"},
                               }));
    const ErrorRow* found = find_error_row(log.errors, "x");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->first_at, "10:00:02.000");
    EXPECT_EQ(find_error_row(log.errors, "X"), nullptr);
}

// More distinct errors than the cap: the rows stay at the cap, the ones
// seen least recently go and are counted, and an error that keeps coming
// back is never the one dropped.
TEST(ErrorRows, KeepsAtMostTheCapDroppingTheLeastRecentlySeen) {
    DevLog log;
    const std::size_t distinct = kErrorRowsCap + 500;
    for (std::size_t i = 0; i < distinct; ++i) {
        push_dev_log_entry(log, row("t", "Core.lua:1: problem " + std::to_string(i) + "\nstack traceback:"));
        push_dev_log_entry(log, row("t", "Core.lua:9: again\nstack traceback:"));
    }
    EXPECT_EQ(log.errors.rows.size(), kErrorRowsCap);
    EXPECT_EQ(log.errors.places.size(), kErrorRowsCap);
    EXPECT_EQ(log.errors.dropped, distinct + 1 - kErrorRowsCap);

    const ErrorRow* again = find_error_row(log.errors, "Core.lua:9: again");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->occurrences, distinct);
    EXPECT_EQ(find_error_row(log.errors, "Core.lua:1: problem 0"), nullptr);
    const std::size_t first_kept = distinct - (kErrorRowsCap - 1);
    EXPECT_EQ(find_error_row(log.errors, "Core.lua:1: problem " + std::to_string(first_kept - 1)), nullptr);
    for (std::size_t i = first_kept; i < distinct; ++i) {
        const std::string first_line = "Core.lua:1: problem " + std::to_string(i);
        const ErrorRow* kept = find_error_row(log.errors, first_line);
        ASSERT_NE(kept, nullptr) << first_line;
        EXPECT_EQ(kept->first_line, first_line);
        EXPECT_EQ(kept->occurrences, 1u);
    }

    clear_dev_log(log);
    EXPECT_TRUE(log.errors.rows.empty());
    EXPECT_EQ(log.errors.dropped, 0u);
}

}  // namespace
// An error's row keeps the stack of its newest occurrence that came with
// one; the console's row keeps only the text.
TEST(ErrorRows, KeepTheNewestCapturedStack) {
    const auto stack = [](const char* function) {
        lua::CapturedFrame frame;
        frame.source = "Demo/Core.lua";
        frame.function_name = function;
        return std::make_shared<const std::vector<lua::CapturedFrame>>(std::vector<lua::CapturedFrame>{frame});
    };
    DevLog log;
    DevLogEntry first = row("10:00:00.000", "Demo/Core.lua:5: boom");
    first.frames = stack("first");
    push_dev_log_entry(log, std::move(first));
    ASSERT_TRUE(log.errors.rows.at(0).frames);
    EXPECT_EQ(log.errors.rows[0].frames->at(0).function_name, "first");
    EXPECT_FALSE(log.entries.at(0).frames);

    // A repeat without a stack keeps the one it has.
    push_dev_log_entry(log, row("10:00:01.000", "Demo/Core.lua:5: boom"));
    ASSERT_TRUE(log.errors.rows[0].frames);
    EXPECT_EQ(log.errors.rows[0].frames->at(0).function_name, "first");

    DevLogEntry again = row("10:00:02.000", "Demo/Core.lua:5: boom");
    again.frames = stack("again");
    push_dev_log_entry(log, std::move(again));
    EXPECT_EQ(log.errors.rows[0].frames->at(0).function_name, "again");
    EXPECT_EQ(log.errors.rows[0].occurrences, 3u);
}

}  // namespace skv
