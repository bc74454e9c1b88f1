// The gutter's markers from the dev log: which rows point at the open file,
// and how errors and warnings on one line combine.

#include "skv/app/editor/gutter_markers.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

// The location travels in the category's caller field, not in the message, so these tests can give
// a warning a text without any file or line and still expect a marker.
DevLogCategory warning_from(std::string caller) {
    return DevLogCategory{DevLogCategory::UnimplementedApiWarning{"C_Foo.Bar", std::move(caller), "nil"}};
}

// A location matches when it is a tail of folder, slash and title, ignoring case. "ore.lua"
// therefore matches "MyAddon/Core.lua", as a path cut off at its front would.
// "AddOns/MyAddon/Core.lua" is longer than the whole and fails, and the empty location is refused
// although every text ends with it.
TEST(GutterMarkers, LocationMatchesTheTabByItsTail) {
    struct Case {
        const char* location;
        const char* title;
        bool matches;
    };
    for (const Case& c : {Case{"MyAddon/Core.lua", "Core.lua", true}, Case{"Core.lua", "Core.lua", true},
                          Case{"ore.lua", "Core.lua", true}, Case{"myaddon/CORE.LUA", "Core.lua", true},
                          Case{"Other/Core.lua", "Core.lua", false}, Case{"", "Core.lua", false},
                          Case{"MyAddon/UI/Frame.xml", "UI/Frame.xml", true}, Case{"AddOns/MyAddon/Core.lua", "Core.lua", false}}) {
        EXPECT_EQ(location_matches_tab(c.location, "MyAddon", c.title), c.matches) << c.location;
    }
}

TEST(GutterMarkers, ErrorsWinTheirLineAndTheLatestErrorGivesTheMessage) {
    DevLog log;
    push_dev_log(log, warning_from("MyAddon/Core.lua:12"), "C_Foo.Bar isn't simulated");
    push_dev_log(log, kLuaErrorLine, "MyAddon/Core.lua:12: first\nstack: MyAddon/Core.lua:40: in main");
    push_dev_log(log, kLuaErrorLine, "MyAddon/Core.lua:12: second");
    push_dev_log(log, DevLogCategory{DevLogCategory::UiDefinitionWarning{"elsewhere"}}, "MyAddon/Core.xml:3 bad\nMyAddon/Core.lua:7: x");
    push_dev_log(log, warning_from("Other/Core.lua:5"), "not ours");
    // An engine line marks nothing, even when it names the open file.
    push_dev_log(log, kEngineLine, "MyAddon/Core.lua:9: an engine line");
    push_dev_log(log, warning_from("MyAddon/Core.lua:7"), "a later warning");
    EXPECT_EQ(collect_gutter_markers(log, "MyAddon", "Core.lua"),
              (std::vector<GutterMarker>{{"MyAddon/Core.lua:12: second", 12, true},
                                         {"MyAddon/Core.xml:3 bad", 7, false}}));
}

TEST(GutterMarkers, AddedLinesOfAnEditAreNumberedInTheNewText) {
    struct Case {
        const char* before;
        const char* after;
        std::vector<std::uint64_t> added;
    };
    // A changed line counts as added under its new number, while a pure deletion adds nothing. In
    // the fourth case B and D replace b and d and e is new, which gives 2, 4 and 5.
    const std::vector<Case> cases = {
        {"a\nb\nc\n", "a\nx\nb\nc\n", {2}},
        {"a\nb\nc\n", "a\nc\n", {}},
        {"", "a\nb\n", {1, 2}},
        {"a\nb\nc\nd\n", "a\nB\nc\nD\ne\n", {2, 4, 5}},
        {"a\r\nb\r\n", "a\r\nb\r\nc\r\n", {3}},
    };
    for (const Case& c : cases) EXPECT_EQ(added_line_numbers(c.before, c.after), c.added) << c.after;
}

TEST(GutterMarkers, MarkersFollowTheirLinesThroughEdits) {
    struct Case {
        const char* name;
        const char* edited;
        std::vector<std::uint64_t> lines;
    };
    // The game ran this text, with markers on lines 2 and 4.
    const char* run = "a\nb\nc\nd\ne\n";
    // A marker moves by the lines added or removed above it: two on top turn 2 and 4 into 4 and 6.
    // One whose line is deleted goes away, but a line rewritten in place keeps its marker. A
    // change of line ends alone must not count as an edit of every line.
    const std::vector<Case> cases = {
        {"unchanged", "a\nb\nc\nd\ne\n", {2, 4}},
        {"two lines added on top", "x\ny\na\nb\nc\nd\ne\n", {4, 6}},
        {"a line added between", "a\nb\nx\nc\nd\ne\n", {2, 5}},
        {"the first marked line deleted", "a\nc\nd\ne\n", {3}},
        {"the first marked line changed in place", "a\nB\nc\nd\ne\n", {2, 4}},
        {"lines above deleted and one added below", "c\nd\ne\nf\n", {2}},
        {"everything replaced by fewer lines", "x\n", {}},
        {"line ends changed to CR LF", "a\r\nb\r\nc\r\nd\r\ne\r\n", {2, 4}},
    };
    const std::vector<GutterMarker> markers{{"on b", 2, true}, {"on d", 4, false}};
    for (const Case& c : cases) {
        std::vector<std::uint64_t> lines;
        for (const GutterMarker& marker : follow_line_edits(markers, run, c.edited)) lines.push_back(marker.line);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// Errors logged before the addons' code last ran again mark no line: the
// code that raised them is gone. Warnings keep their lines, and an error
// that happens again after the mark marks its line again.
TEST(GutterMarkers, OnlyErrorsOfTheLatestRunMarkLines) {
    DevLog log;
    push_dev_log(log, kLuaErrorLine, "MyAddon/Core.lua:3: fixed since");
    push_dev_log(log, kLuaErrorLine, "MyAddon/Core.lua:5: still there");
    push_dev_log(log, warning_from("MyAddon/Core.lua:9"), "C_Foo.Bar isn't simulated");
    const std::uint64_t mark = mark_errors_of_new_run(log);
    EXPECT_EQ(collect_gutter_markers(log, "MyAddon", "Core.lua", mark),
              (std::vector<GutterMarker>{{"C_Foo.Bar isn't simulated", 9, false}}));
    push_dev_log(log, kLuaErrorLine, "MyAddon/Core.lua:5: still there");
    push_dev_log(log, warning_from("MyAddon/Core.lua:9"), "C_Foo.Bar isn't simulated");
    EXPECT_EQ(collect_gutter_markers(log, "MyAddon", "Core.lua", mark),
              (std::vector<GutterMarker>{{"C_Foo.Bar isn't simulated", 9, false},
                                         {"MyAddon/Core.lua:5: still there", 5, true}}));
    // Five messages were pushed. The repeated error has a row of its own, as it must to fall after
    // the mark, and the repeated warning adds none: 3 + 1 = 4.
    EXPECT_EQ(log.entries.size(), 4u) << "the warning given again stays one row";
}

TEST(GutterMarkers, WorkspaceFolderNameIsItsLastComponent) {
    EXPECT_EQ(workspace_folder_name("/work/MyAddon"), "MyAddon");
    EXPECT_EQ(workspace_folder_name("/work/MyAddon/"), "MyAddon");
    EXPECT_EQ(workspace_folder_name(""), "");
}

}  // namespace
}  // namespace skv
