// The dock's and the status bar's rules as tables: counts, texts, the
// console's selection, the export, the Errors selection, Comms, the
// profiler's header clicks and the update notice's texts.

#include "dock/dock_rules.h"

#include <gtest/gtest.h>

#include <limits>

#include "dock/dock_glyphs.h"
#include "dock/status_bar_rules.h"
#include "dock/update_notice.h"
#include "skv/app/editor/gutter_markers.h"
#include "skv/app/update/update_prompts.h"
#include "temp_folder.h"

namespace skv::dock {
namespace {

// Feeds small hand-built logs and input structs to the dock's and the status bar's rule functions
// and compares the results with expected values, without drawing a frame. Most log tests push
// entries made by the two helpers here, then ask the row, count or badge functions about the same
// DevLog, so the order of pushes decides the indices and counts. The fixed time given to each
// helper-made entry reappears in the expected subtitles. The export test is the one that touches
// the disk, inside a temporary folder.
DevLogEntry line(DevLogCategory category, std::string text) { return {"10:00:00.000", std::move(text), category}; }

// Builds the category of a call to an unimplemented API. The caller matters as much as the name:
// its path decides whether the line is Blizzard's or an addon's, so "Blizzard_UI/a.lua:1" and
// "Mine/a.lua:1" are counted differently further down.
DevLogCategory stub(std::string api, std::string caller) {
    return {DevLogCategory::UnimplementedApiWarning{std::move(api), std::move(caller), "nil"}};
}

// Five error lines go in, but "boom 0" comes twice, so 4 rows remain. The two GetFoo lines differ
// in text yet share API and caller, so together with the UI definition warning they count as 2
// warnings, not 3.
TEST(StatusBar, CountsAndTestTexts) {
    DevLog log;
    for (int i = 0; i < 4; ++i) push_dev_log_entry(log, line(kLuaErrorLine, "[Blizzard UI] boom " + std::to_string(i)));
    push_dev_log_entry(log, line(kLuaErrorLine, "[Blizzard UI] boom 0"));
    push_dev_log_entry(log, line({DevLogCategory::UiDefinitionWarning{"a.xml:3"}}, "ui"));
    push_dev_log_entry(log, line(stub("GetFoo", "a.lua:1"), "stub"));
    push_dev_log_entry(log, line(stub("GetFoo", "a.lua:1"), "stub again"));
    EXPECT_EQ(log.errors.rows.size(), 4u);
    EXPECT_EQ(dev_log_addon_warnings(log), 2u);

    // The number at the end of a TestRunView is the load the tests ran in. It is compared with
    // vm_generation: results of load 1 seen in load 2 keep their figures but turn faint and gain
    // the "(earlier load)" note and a tooltip.
    struct Case {
        const char* name;
        std::optional<TestRunView> tests;
        std::uint64_t vm_generation;
        std::string text;
        Rgba colour;
        std::string tooltip;
    };
    const Case cases[] = {
        {"no run", std::nullopt, 1, "Tests not run", palette::kFaintText, ""},
        {"some failed", TestRunView{{true, false, true}, 2}, 2, "2/3 tests passed", palette::kError, ""},
        {"none registered", TestRunView{{}, 2}, 2, "0/0 tests passed", palette::kSuccess, ""},
        {"earlier load", TestRunView{{true, false, true}, 1}, 2, "2/3 tests passed (earlier load)",
         palette::kFaintText, "These results are from before the last load. Run the tests again to check this one."},
    };
    for (const Case& c : cases) {
        StatusBarInputs in;
        in.errors = log.errors.rows.size();
        in.tests = c.tests;
        in.vm_generation = c.vm_generation;
        const StatusBarItems items = status_bar_items(in);
        // An ASSERT, because the lines below index up to item 4 and a shorter list would be read
        // past its end. Item 2 is the error count, item 3 the warning count, which is left unset
        // here and so stays faint, and item 4 the test result.
        ASSERT_GE(items.left.size(), 5u) << c.name;
        EXPECT_EQ(items.left[2].text, "4") << c.name;
        EXPECT_EQ(items.left[2].colour, palette::kError) << c.name;
        EXPECT_EQ(items.left[3].colour, palette::kFaintText) << c.name;
        EXPECT_EQ(items.left[4].text, c.text) << c.name;
        EXPECT_EQ(items.left[4].colour, c.colour) << c.name;
        EXPECT_EQ(items.left[4].tooltip, c.tooltip) << c.name;
    }
}

// Items give way rather than overlap: the lowest keep goes first (of equal
// ones the one further from its end of the bar), one that shortens is cut
// first, and a "…" takes the place of what went.
TEST(StatusBar, FitGivesWayByKeepAndNeverOverlaps) {
    // A StatusFitItem is its full width, the shortest width it may be cut to (0 when it can't
    // shorten) and its keep. The expected fit lists the widths given on the left and on the right,
    // where 0 means the item is gone, and whether the "…" shows.
    struct Case {
        const char* name;
        std::vector<StatusFitItem> left;
        std::vector<StatusFitItem> right;
        float width;
        StatusBarFit fit;
    };
    // Width of the "…". It takes a gap like an item does: in the second case 258 points are needed
    // and 257 are there, so the 50 point item goes and 100 + 14 + 10 + 14 + 80 = 218 fits. In the
    // case cut to its shortest, 40 + 60 + 80 and two gaps need 208 against a width of 198, so the
    // item goes altogether.
    const float more = 10;
    const Case cases[] = {
        {"room for all", {{100, 0, 5}, {50, 0, 1}}, {{80, 0, 3}}, 100 + 14 + 50 + 14 + 80, {{100, 50}, {80}, false}},
        {"one point short: the lowest keep goes, the … comes",
         {{100, 0, 5}, {50, 0, 1}},
         {{80, 0, 3}},
         100 + 14 + 50 + 14 + 80 - 1,
         {{100, 0}, {80}, true}},
        {"a right item goes first when its keep is lower",
         {{100, 0, 5}, {50, 0, 4}},
         {{80, 0, 3}, {30, 0, 9}},
         100 + 14 + 50 + 14 + 30 + 14 + 80 - 1,
         {{100, 50}, {0, 30}, true}},
        {"equal keeps: the one further from its end goes",
         {{100, 0, 2}, {50, 0, 2}},
         {{80, 0, 9}},
         230,
         {{100, 0}, {80}, true}},
        {"one that shortens is cut just enough and stays",
         {{40, 0, 9}, {200, 60, 1}},
         {{80, 0, 5}},
         40 + 14 + 150 + 14 + 80,
         {{40, 150}, {80}, false}},
        {"cut to its shortest is not enough: it goes",
         {{40, 0, 9}, {200, 60, 1}},
         {{80, 0, 5}},
         40 + 14 + 50 + 14 + 80,
         {{40, 0}, {80}, true}},
        {"empty items take no room and never count as gone",
         {{40, 0, 9}, {0, 0, 1}},
         {{80, 0, 5}},
         40 + 14 + 80,
         {{40, 0}, {80}, false}},
        {"no room at all leaves the … alone", {{40, 0, 9}}, {{80, 0, 5}}, 0, {{0}, {0}, true}},
    };
    for (const Case& c : cases) {
        const StatusBarFit fit = fit_status_bar(c.left, c.right, c.width, more);
        EXPECT_EQ(fit, c.fit) << c.name;
        // Adds up the fit again without using the expected widths, so a wrong table entry can't
        // hide an overlap. Items of width 0 take no gap, and n shown pieces have n - 1 gaps
        // between them.
        float used = 0;
        int shown = fit.more ? 1 : 0;
        used += fit.more ? more : 0;
        for (const float w : fit.left) used += w, shown += w > 0 ? 1 : 0;
        for (const float w : fit.right) used += w, shown += w > 0 ? 1 : 0;
        used += kStatusItemGap * static_cast<float>(std::max(shown - 1, 0));
        // At width 0 the "…" still shows with its 10 points, so the limit can't hold there and is
        // not checked.
        if (c.width > 0) {
            EXPECT_LE(used, c.width) << c.name;
        }
    }
}

// At 1024 x 640 and zoom 1.5 in Split view the window draws its smallest
// view, 880 points wide: the indentation and the figures give way before
// the combat state and the counts, and at less room the rest in turn.
TEST(StatusBar, NarrowBarKeepsTheCountsAndTheCombatState) {
    // The inputs fill both ends of the bar, so that the full texts need more than the 880 points
    // given below. The figures are realistic in length, since the length of a text is what sets
    // its width here.
    StatusBarInputs in;
    in.watcher_running = true;
    in.loadout.description = "Workspace only";
    in.code_position = CodePositionView{1, 1, "Spaces: 4", "Lua"};
    in.frames = 1234;
    in.lua_memory_kb = 180000;
    in.frame_delta_seconds = 1.0 / 60;
    in.vm_generation = 3;
    in.clock_speed = SimulationClockSpeed::Paused;
    const StatusBarItems items = status_bar_items(in);
    // About six points a character, as the bar's font measures.
    const auto fit_of = [](const std::vector<StatusItem>& group) {
        std::vector<StatusFitItem> out;
        for (const StatusItem& item : group) {
            const float icon = item.icon.empty() ? 0.0f : 17.0f;
            const float text = 6.0f * static_cast<float>(item.text.size());
            // An item may be cut if it is marked as one that shortens and its text is wider than
            // 60 points, which is more than 10 characters. Its icon is kept whole, so the shortest
            // width is the icon plus 60. A shortest width of 0 tells the fit that the item stays
            // whole or goes.
            out.push_back({icon + text, item.shortens && text > 60 ? icon + 60 : 0.0f, item.keep});
        }
        return out;
    };
    const StatusBarFit fit = fit_status_bar(fit_of(items.left), fit_of(items.right), 880, 8);
    // Looks an item up by its text, left group first, and reads the width the fit gave to the same
    // index. The fit's lists run parallel to the item lists, so the index carries over.
    const auto shown = [&](std::string_view text) {
        for (std::size_t i = 0; i < items.left.size(); ++i) {
            if (items.left[i].text == text) return fit.left[i] > 0;
        }
        for (std::size_t i = 0; i < items.right.size(); ++i) {
            if (items.right[i].text == text) return fit.right[i] > 0;
        }
        // Without this failure a text that no item has would return false and pass as one that
        // gave way in the check for the gone items.
        ADD_FAILURE() << "no item " << text;
        return false;
    };
    EXPECT_TRUE(fit.more);
    for (const char* kept_text : {"Watching", "0", "Out of combat", "paused", "Ln 1, Col 1"}) {
        EXPECT_TRUE(shown(kept_text)) << kept_text;
    }
    for (const char* gone : {"Spaces: 4", "1234 frames"}) EXPECT_FALSE(shown(gone)) << gone;
}

TEST(StatusBar, RightGroupFrameRateReloadTimeAndCombat) {
    // Both cases share the memory, frame count and reload time set in the loop, so the difference
    // in texts comes from the frame time and the generation: the reload time is absent at
    // generation 1 and present at generation 3, though last_reload_ms is 12.34 in both.
    struct Case {
        double delta;
        std::uint64_t generation;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {0.0, 1, {"12 frames", "Lua 1.5 MB", "1000 fps", "1\xC3\x97", "Out of combat"}},
        {0.016, 3, {"12 frames", "Lua 1.5 MB", "62 fps", "12.3 ms", "1\xC3\x97", "Out of combat"}},
    };
    // The figures work out as 1536 KB / 1024 = 1.5 MB and 1 / 0.016 = 62.5, shown as 62 fps. A
    // frame time of 0 shows 1000 fps, so the rate stays finite when no time has passed.
    for (const Case& c : cases) {
        StatusBarInputs in;
        in.frames = 12;
        in.lua_memory_kb = 1536;
        in.frame_delta_seconds = c.delta;
        in.vm_generation = c.generation;
        in.last_reload_ms = 12.34;
        std::vector<std::string> texts;
        for (const StatusItem& item : status_bar_items(in).right) texts.push_back(item.text);
        EXPECT_EQ(texts, c.texts);
    }
}

// The frame rate and Lua memory stand still between refreshes, and a
// refresh shows the mean frame time of the frames since the last one.
// Refreshes come on the first frame of each second of the clock, so that
// every steady reading of the window changes on the same frame.
TEST(StatusBar, SteadyReadingsRefreshOnceASecondWithTheMeanFrameTime) {
    // The first three fields are what a frame reports, the last two what the bar must show after
    // it. Memory is not averaged: at 11.0 the frame's own 400 is shown, while the frame time is
    // the mean of three frames.
    struct Frame {
        double now;
        double delta;
        double memory_kb;
        double shown_delta;
        double shown_memory_kb;
    };
    const Frame frames[] = {
        {10.5, 0.010, 100, 0.010, 100},  // the first frame is shown at once
        {10.6, 0.020, 200, 0.010, 100},
        {10.9, 0.030, 300, 0.010, 100},
        {11.0, 0.040, 400, 0.030, 400},  // mean of 0.020, 0.030 and 0.040
        {11.6, std::numeric_limits<double>::quiet_NaN(), 500, 0.030, 400},
        {12.0, 0.020, 600, 0.010, 600},  // a NaN counts as a frame of no time
        {5.0, 0.050, 700, 0.050, 700},   // a clock that went back refreshes
    };
    // One object takes all the frames in turn, so the rows can't be reordered. The refresh at 11.0
    // comes half a second after the first reading, because it is the change of whole second that
    // counts, not the time elapsed. At 12.0 the mean is (0 + 0.020) / 2 = 0.010.
    SteadyReadings readings;
    for (const Frame& f : frames) {
        readings.observe(f.now, f.delta, f.memory_kb);
        // The mean is a sum of floating point values divided by a count, so it is compared within
        // a tolerance. The memory figure is passed through unchanged and can be compared exactly.
        EXPECT_NEAR(readings.frame_delta_seconds(), f.shown_delta, 1e-9) << "at " << f.now;
        EXPECT_EQ(readings.lua_memory_kb(), f.shown_memory_kb) << "at " << f.now;
    }
}

TEST(StatusBar, CompanionItemFollowsTheManagementMatrix) {
    using Kind = CompanionInstallStatus::Kind;
    // Makes one client's state from its key, the kind of its install status and an optional sync
    // error. The error is separate from the kind: "ptr" below is UpToDate and still needs
    // attention because its read failed.
    auto client = [](std::string key, Kind kind, std::optional<std::string> error = std::nullopt) {
        ClientCompanionState state;
        state.key = std::move(key);
        state.report.status.kind = kind;
        state.sync_error = std::move(error);
        return state;
    };
    // The last field of a Permission is the version it was answered at, and version 0 is treated
    // like no answer. Once answered, the permission decides what counts: an out-of-date client is
    // left alone when granted, but is reported when refused.
    struct Case {
        const char* name;
        std::optional<Permission> permission;
        std::vector<ClientCompanionState> clients;
        std::optional<std::string> text;
    };
    const Permission granted{true, 1, 1};
    const Permission refused{false, 1, 1};
    const Case cases[] = {
        {"unanswered", std::nullopt, {client("ptr", Kind::NewerThanApp)}, std::nullopt},
        {"answered at version 0", Permission{true, 1, 0}, {client("ptr", Kind::NewerThanApp)}, std::nullopt},
        {"granted: out of date and missing are fine", granted,
         {client("retail", Kind::OutOfDate), client("ptr", Kind::NotInstalled)}, std::nullopt},
        {"granted: newer and failed read count", granted,
         {client("retail", Kind::NewerThanApp), client("ptr", Kind::UpToDate, "disk full")},
         "Companion: 2 clients need you"},
        {"refused: out of date counts, missing doesn't", refused,
         {client("retail", Kind::OutOfDate), client("ptr", Kind::NotInstalled)}, "Companion: Retail: Out of date"},
    };
    for (const Case& c : cases) {
        StatusBarInputs in;
        in.companion_permission = c.permission;
        in.companion_clients = c.clients;
        // The item is found by its click action rather than by its place or text, so an absent
        // item leaves this empty and matches the cases that expect none. One client in need is
        // named with its state, while two are summed up as a count.
        std::optional<std::string> text;
        for (const StatusItem& item : status_bar_items(in).left) {
            if (item.click == StatusClick::ShowCompanionSettings) text = item.text;
        }
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(StatusBar, LoadoutUpdateAndCodePosition) {
    StatusBarInputs in;
    // The loadout reads as a name, a modified flag, 3 addons loaded and 1 enabled but not loading.
    // The flag adds "(modified)" to the text and the two numbers go to the tooltip.
    in.loadout = {"Raid", true, 3, 1};
    in.update = {UpdateView::Kind::Downloading, "1.2.0", 50, 0};
    // The indentation label is worked out from the code: lines indented by 2 and 4 spaces give a
    // step of 2, hence "Spaces: 2" in the list below.
    in.code_position = CodePositionView{4, 9, indentation_label("a\n  b\n    c\n"), "Lua"};
    const StatusBarItems items = status_bar_items(in);
    std::vector<std::string> texts;
    for (const StatusItem& item : items.left) texts.push_back(item.text);
    const std::vector<std::string> expected = {"Not watching", "", "0", "0", "Tests not run", "Raid (modified)",
                                               "Downloading SKV 1.2.0", "Ln 4, Col 9", "Spaces: 2", "Lua"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(items.left[5].tooltip, "Addon loadout: 3 addon(s) loaded, 1 enabled but not loading (Workspace panel)");
    // The download has 50 bytes against a total of 0, and the bar shows full progress instead of
    // dividing by that total.
    EXPECT_EQ(items.left[6].progress, 1.0f);
    // The tab-indented line comes before the one with two spaces, and the label is "Tabs".
    EXPECT_EQ(indentation_label("x\n\tif\n  y"), "Tabs");
    EXPECT_EQ(indentation_label("x\ny"), "");
}

// With an empty log the Console tab at index 0 keeps a neutral badge that reads 0, while the
// Errors tab at index 1 and the tab at index 3 show none.
TEST(DockTabs, BadgesCountDistinctErrorsAndShowZeroOnTheConsole) {
    DevLog empty;
    const std::vector<DockTab> none = dock_tabs(empty, 0, 0);
    ASSERT_EQ(none.size(), 5u);
    EXPECT_EQ(none[0].count, 0u);
    EXPECT_EQ(none[0].badge, BadgeStyle::Neutral);
    EXPECT_EQ(none[1].badge, BadgeStyle::None);
    EXPECT_EQ(none[3].badge, BadgeStyle::None);

    DevLog log;
    // Three equal lines and one other make 2 distinct errors, and that number is expected on both
    // the Console and the Errors tab. The 7 passed to dock_tabs is the count at index 2, and the 2
    // turns the badge at index 3 amber.
    for (int i = 0; i < 3; ++i) push_dev_log_entry(log, line(kLuaErrorLine, "[Blizzard UI] x"));
    push_dev_log_entry(log, line(kLuaErrorLine, "y"));
    const std::vector<DockTab> some = dock_tabs(log, 7, 2);
    EXPECT_EQ(some[0].count, 2u);
    EXPECT_EQ(some[1].count, 2u);
    EXPECT_EQ(some[1].badge, BadgeStyle::Red);
    EXPECT_EQ(some[2].count, 7u);
    EXPECT_EQ(some[3].badge, BadgeStyle::Amber);
}

// The Errors tab's badge and the status bar count by one rule: each
// distinct error once, and a captured crash unless it is one of them.
TEST(DockTabs, ErrorCountHasOneRule) {
    // The logged text of an error may wrap the crash's own message, as load_error does with its
    // "Runtime error loading" prefix. Such a crash is the same error and is not added: load_error
    // and "b.lua:2: y" with the crash "A/main.lua:1: boom" give 2. A crash that matches no row
    // adds one, so three rows and "c.lua:3: w" give 4.
    struct Case {
        std::vector<std::string> errors;
        std::optional<std::string_view> crash;
        std::uint64_t count;
    };
    const std::string load_error = "Runtime error loading A/main.lua: A/main.lua:1: boom";
    const Case cases[] = {
        {{}, std::nullopt, 0},
        {{}, "", 1},
        {{"a.lua:1: x", "a.lua:1: x", "a.lua:1: x", "b.lua:2: y"}, std::nullopt, 2},
        {{"a.lua:1: x", "[Blizzard UI] z", "b.lua:2: y"}, "c.lua:3: w", 4},
        {{load_error, "b.lua:2: y"}, "A/main.lua:1: boom", 2},
        {{load_error}, "", 2},
    };
    for (const Case& c : cases) {
        DevLog log;
        for (const std::string& error : c.errors) push_dev_log_entry(log, line(kLuaErrorLine, error));
        EXPECT_EQ(listed_error_count(log, c.crash), c.count)
            << c.errors.size() << " errors, crash " << c.crash.value_or("(none)");
    }
}

// A row's hover box shows the head of a long text and counts the rest.
TEST(Console, HoverBoxShowsTheFirstLinesAndCountsTheRest) {
    // Here lines is the most the head may hold and more the number of lines left out. Line breaks
    // at the end of the text don't count as lines, so "a\nb\nc\nd\n\n" leaves out 1, but blank
    // lines in the middle do, so "a\n\n\nb" cut to one line leaves out 3.
    struct Case {
        std::string text;
        std::size_t lines;
        std::string head;
        std::size_t more;
    };
    const Case cases[] = {
        {"one line", 3, "one line", 0},
        {"a\nb\nc", 3, "a\nb\nc", 0},
        {"a\nb\nc\n", 3, "a\nb\nc", 0},
        {"a\nb\nc\nd\ne", 3, "a\nb\nc", 2},
        {"a\nb\nc\nd\n\n", 3, "a\nb\nc", 1},
        {"a\n\n\nb", 1, "a", 3},
        {"", 3, "", 0},
    };
    for (const Case& c : cases) {
        const HoverLines hover = hover_lines(c.text, c.lines);
        EXPECT_EQ(hover.head, c.head) << c.text;
        EXPECT_EQ(hover.more, c.more) << c.text;
    }
}

TEST(Console, SearchLowerCasesWithFullUnicodeRulesOnTheSearchOnly) {
    DevLog log;
    push_dev_log_entry(log, line(kEngineLine, "Loaded Foo"));
    // Its API is GetFoo but its text is "stub hit", so the search for "foo" passes it by: the
    // search looks at the text of a line, not at its category.
    push_dev_log_entry(log, line(stub("GetFoo", "a.lua:1"), "stub hit"));
    push_dev_log_entry(log, line(kEngineLine, "\xC4\xB0STANBUL"));           // İSTANBUL
    push_dev_log_entry(log, line(kEngineLine, "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"));  // ΟΔΟΣ
    // The byte 0xFF is not valid UTF-8. Lower-casing has to get past it, or the "foo" that follows
    // would not be found and row 4 would be missing from the first case.
    push_dev_log_entry(log, line(kEngineLine, "bad \xFF byte foo"));
    struct Case {
        const char* search;
        std::vector<std::size_t> rows;
    };
    const Case cases[] = {
        {"  FOO ", {0, 4}},
        {"", {0, 1, 2, 3, 4}},
        // U+0130 lower-cases to i and a combining dot, in the key as in the row.
        {"\xC4\xB0stanbul", {2}},
        // The capital sigma ends the word in both, so both take the final form.
        {"\xCE\xBF\xCE\xB4\xCE\xBF\xCE\xA3", {3}},
        {"\xCF\x82", {3}},
    };
    for (const Case& c : cases) {
        // The key is prepared once by console_search_key, which trims and lower-cases the typed
        // text, so "  FOO " searches for "foo". The rows returned are indices into the log's
        // entries.
        EXPECT_EQ(console_rows(log, DevLogFilterMode::All, true, console_search_key(c.search)), c.rows) << c.search;
    }
    // The search lower-cases for the comparison alone, and the stored text has to keep its
    // capitals for display and export.
    EXPECT_EQ(log.entries[2].text, "\xC4\xB0STANBUL");
}

TEST(Console, BlizzardRowsHideFromTheListAndFromTheWarningCount) {
    DevLog log;
    push_dev_log_entry(log, line(stub("GetFoo", "Blizzard_UI/a.lua:1"), "blizzard stub"));
    push_dev_log_entry(log, line(stub("GetBar", "Mine/a.lua:1"), "my stub"));
    push_dev_log_entry(log, line(kLuaErrorLine, "e"));
    push_dev_log_entry(log, line(kLuaErrorLine, "e"));
    // The false hides Blizzard's lines, so entry 0 drops out and the addon's stub at index 1
    // remains. The error pushed twice fills one row at index 2. The warning count leaves
    // Blizzard's stub out as well, which keeps it in step with this list.
    EXPECT_EQ(console_rows(log, DevLogFilterMode::WarningsOnly, false, ""), (std::vector<std::size_t>{1}));
    EXPECT_EQ(console_rows(log, DevLogFilterMode::ErrorsOnly, false, ""), (std::vector<std::size_t>{2}));
    EXPECT_EQ(dev_log_addon_warnings(log), 1u);
}

TEST(Console, VisibleRangeListHeightAndOverrideText) {
    // A range runs from its first row up to, but not including, its end. It is cut to the number
    // of rows: with 3 rows the end stays at 3, and a view scrolled past them gives the empty range
    // 3 to 3 instead of indices that don't exist.
    EXPECT_EQ(visible_rows(0, 100, 1000), (RowRange{0, 6}));
    EXPECT_EQ(visible_rows(210, 310, 1000), (RowRange{10, 17}));
    EXPECT_EQ(visible_rows(0, 100, 3), (RowRange{0, 3}));
    EXPECT_EQ(visible_rows(500, 600, 3), (RowRange{3, 3}));
    EXPECT_EQ(console_list_height(80, true), 20);
    EXPECT_EQ(console_list_height(300, false), 266);
    // An override already saved for the API is offered as the starting text, and an API without
    // one starts from the fixed example "true, 100".
    EXPECT_EQ(override_start_text({{"GetFoo", "nil"}}, "GetFoo"), "nil");
    EXPECT_EQ(override_start_text({}, "GetFoo"), "true, 100");
    EXPECT_EQ(override_saved_line("X", "nil"),
              "Configured custom mock return override for X() -> 'nil' in Engine World State.");
}

TEST(DevLogExport, WritesThroughATemporaryFileOrReportsTheFailure) {
    testing::TempFolder dir;
    DevLog log;
    push_dev_log_entry(log, line(kEngineLine, "hello"));
    const DevLogExport written = export_dev_log_file(log, dir.path());
    EXPECT_EQ(written.error, std::nullopt);
    EXPECT_EQ(testing::read_file(written.path), export_dev_log_text(log));
    // The temporary file must have been moved to its final name, not copied and left beside it.
    EXPECT_FALSE(std::filesystem::exists(written.path.string() + ".tmp"));
    EXPECT_EQ(written.log_line(),
              "Exported Running Dev Log to " + (dir.path() / "exports" / "dev_log.txt").string() +
                  " and copied to clipboard.");

    // A file where the exports folder should be.
    const auto blocked = dir.path() / "blocked";
    dir.write("blocked/exports", "not a folder");
    // The exports folder can't be made where a plain file has that name, so the write fails. The
    // text is still returned, which lets the caller copy it to the clipboard, and the log line
    // says which half worked.
    const DevLogExport failed = export_dev_log_file(log, blocked);
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_EQ(failed.text, export_dev_log_text(log));
    EXPECT_TRUE(failed.log_line().starts_with("Copied Running Dev Log to clipboard; writing " +
                                              (blocked / "exports" / "dev_log.txt").string() + " failed: "))
        << failed.log_line();
}

TEST(ErrorsView, SelectionSettlesInItsOrder) {
    // The list below holds pointers to these two rows, so they have to outlive it. The row b comes
    // first in that list, and being first is what makes it the fallback choice, not its name.
    ErrorRow b;
    b.first_line = "b";
    b.last_at = "10:00";
    b.occurrences = 1;
    ErrorRow a;
    a.first_line = "a";
    a.last_at = "09:00";
    a.occurrences = 3;
    const std::vector<const ErrorRow*> errors = {&b, &a};
    using S = ErrorsSelection;
    // A selected group that is still listed stays selected even when there is a crash. If it is
    // gone, the crash takes over, and without a crash the first error does. A selected crash that
    // no longer exists falls back in the same way.
    struct Case {
        S current;
        bool crash;
        S settled;
    };
    const Case cases[] = {
        {{S::Group{"a"}}, true, {S::Group{"a"}}},
        {{S::Group{"gone"}}, true, {S::Crash{}}},
        {{S::Crash{}}, false, {S::Group{"b"}}},
        {{}, false, {S::Group{"b"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(settle_errors_selection(c.current, errors, c.crash), c.settled);
    EXPECT_EQ(settle_errors_selection({}, {}, false), S{});
    // A single occurrence shows its time alone; with 3 occurrences the count comes first and the
    // time is marked as the last one.
    EXPECT_EQ(error_row_subtitle(b), "10:00");
    EXPECT_EQ(error_row_subtitle(a), "\xC3\x97" "3 \xC2\xB7 last 09:00");
}

// An error that a reload mended stays listed, marked as from an earlier
// load, and leaves the count, which is the current load's; one that comes
// again after the reload counts and loses the mark.
TEST(ErrorsView, ErrorsOfAnEarlierLoadAreMarkedAndNotCounted) {
    DevLog log;
    for (int i = 0; i < 5; ++i) push_dev_log_entry(log, line(kLuaErrorLine, "Core.lua:3: mended"));
    push_dev_log_entry(log, line(kLuaErrorLine, "Core.lua:9: still broken"));
    EXPECT_EQ(listed_error_count(log, std::nullopt), 2u);
    // Marking keeps both rows and their occurrences and takes them out of the count, which drops
    // from 2 to 0 until an error is raised again.
    mark_errors_of_new_run(log);
    EXPECT_EQ(listed_error_count(log, std::nullopt), 0u);
    // The same text finds its old row instead of adding one, so the list stays at 2 rows. The
    // occurrences run on across the reload, which is why its subtitle further down says 2, not 1.
    push_dev_log_entry(log, line(kLuaErrorLine, "Core.lua:9: still broken"));
    EXPECT_EQ(listed_error_count(log, std::nullopt), 1u);
    EXPECT_EQ(dock_tabs(log, 0, 0)[1].count, 1u);
    EXPECT_EQ(log.errors.rows.size(), 2u);
    const ErrorRow* mended = find_error_row(log.errors, "Core.lua:3: mended");
    const ErrorRow* broken = find_error_row(log.errors, "Core.lua:9: still broken");
    ASSERT_NE(mended, nullptr);
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(is_from_earlier_run(*mended, log.errors));
    EXPECT_FALSE(is_from_earlier_run(*broken, log.errors));
    EXPECT_EQ(error_row_subtitle(*mended, true),
              "\xC3\x97" "5 \xC2\xB7 last 10:00:00.000 \xC2\xB7 from an earlier load");
    EXPECT_EQ(error_row_subtitle(*broken, false), "\xC3\x97" "2 \xC2\xB7 last 10:00:00.000");
}

// The captured crash's row says when the crash is Blizzard's own, as its
// section of the problem report does.
TEST(ErrorsView, ABlizzardCrashsRowSaysSo) {
    // The first flag stands for an earlier load and the second for Blizzard's own crash, which may
    // be left out. With both set, the Blizzard note comes before the one about the load.
    EXPECT_EQ(crash_row_subtitle(false, true), "Captured crash \xC2\xB7 stack and locals \xC2\xB7 Blizzard UI");
    EXPECT_EQ(crash_row_subtitle(true, true),
              "Captured crash \xC2\xB7 stack and locals \xC2\xB7 Blizzard UI \xC2\xB7 from an earlier load");
    EXPECT_EQ(crash_row_subtitle(false), "Captured crash \xC2\xB7 stack and locals");
}

TEST(ErrorsView, SplitsTheTracebackIntoNumberedLines) {
    // Without a "stack traceback:" line the whole text is the message and the traceback is absent,
    // which differs from one that is there but has no lines.
    EXPECT_EQ(split_stack_traceback("boom"), (SplitLuaError{"boom", std::nullopt}));
    const SplitLuaError split =
        split_stack_traceback("a.lua:3: boom  \nstack traceback:\n\ta.lua:3: in function 'f'\n\n\t[C]: ?\n");
    EXPECT_EQ(split.message, "a.lua:3: boom");
    ASSERT_TRUE(split.traceback.has_value());
    // A line is split at ": in " into the function and its place. "[C]: ?" has no such part, so
    // all of it becomes the place and the function stays empty. The blank line between them is
    // dropped.
    EXPECT_EQ(*split.traceback,
              (std::vector<TracebackLine>{{"function 'f'", "a.lua:3"}, {"", "[C]: ?"}}));
    EXPECT_EQ(fix_agent_name(""), "Claude");
    EXPECT_EQ(fix_agent_name("gemini"), "Gemini");
}

TEST(Comms, FilterPrefixAndSendRequest) {
    using D = lua::AddonMessageDirection;
    std::vector<lua::AddonMessageRecord> records(3);
    records[0].direction = D::Sent;
    records[1].direction = D::Received;
    records[2].direction = D::Sent;
    // Filter 0 takes every record and filter 1 the sent ones, while filter 3 matches none of these
    // three. The rows are indices into the records, so they keep their order.
    EXPECT_EQ(comms_rows(records, 0), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(comms_rows(records, 1), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(comms_rows(records, 3), (std::vector<std::size_t>{}));

    // A chosen prefix stays as long as it is still registered, and otherwise the first of the list
    // takes its place.
    EXPECT_EQ(settled_prefix("B", {"A", "B"}), "B");
    EXPECT_EQ(settled_prefix("C", {"A", "B"}), "A");
    EXPECT_EQ(settled_prefix("C", {}), "");

    // The target is trimmed before it is checked, so one made of spaces gives no request, and
    // neither does a missing prefix. An empty message is allowed, and a missing chat type becomes
    // "RAID".
    EXPECT_EQ(comms_send_request("  ", "P", "RAID", "m", "Me", "Realm"), std::nullopt);
    EXPECT_EQ(comms_send_request("Bob", "", "RAID", "m", "Me", "Realm"), std::nullopt);
    EXPECT_EQ(comms_send_request(" Bob ", "P", "", "", "Me", "Realm"), (CommsSend{"P", "", "RAID", "Bob", ""}));
    // A whisper also carries the sender with the realm, from which spaces and hyphens are removed:
    // "Argent Dawn-EU" becomes "ArgentDawnEU". The raid message above leaves that field empty.
    EXPECT_EQ(comms_send_request("Bob", "P", "WHISPER", "hi", "Me", "Argent Dawn-EU"),
              (CommsSend{"P", "hi", "WHISPER", "Bob", "Me-ArgentDawnEU"}));
}

TEST(Profiler, HeaderClicksFlipOrSwitchTheSort) {
    ProfilerSort sort;  // Total, descending
    // Each click works on the result of the one before. Moving from Total to Calls sorts
    // descending, a second click on Calls flips the direction, and the move to Handler ends in
    // ascending order.
    sort = profiler_header_clicked(sort, ProfilerColumn::Calls);
    EXPECT_EQ(sort, (ProfilerSort{ProfilerColumn::Calls, true}));
    sort = profiler_header_clicked(sort, ProfilerColumn::Calls);
    EXPECT_EQ(sort, (ProfilerSort{ProfilerColumn::Calls, false}));
    sort = profiler_header_clicked(sort, ProfilerColumn::Handler);
    EXPECT_EQ(sort, (ProfilerSort{ProfilerColumn::Handler, false}));
}

TEST(UpdateNotice, ReleaseNotesCountLineAndBlankNotes) {
    EXPECT_EQ(release_notes_count_line(1), "");
    EXPECT_EQ(release_notes_count_line(3), "3 versions newer than yours");
    // Notes made of blanks and line breaks give no blocks, so the caller can tell that there is
    // nothing to show. Two list items give two blocks.
    EXPECT_TRUE(release_notes_entry({"1.0.0", "", "  \n\n "}).blocks.empty());
    EXPECT_EQ(release_notes_entry({"1.0.0", "", "- a\n- b"}).blocks.size(), 2u);
    // A total of 0 can't be divided by: with bytes received the progress is full, with none it is
    // 0. Otherwise it is the plain share, so 1 of 4 gives 0.25.
    EXPECT_EQ(download_progress(10, 0), 1.0f);
    EXPECT_EQ(download_progress(0, 0), 0.0f);
    EXPECT_EQ(download_progress(1, 4), 0.25f);
}

}  // namespace
}  // namespace skv::dock
