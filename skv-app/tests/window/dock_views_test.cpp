// The dock's views in headless frames, driven through the toolkit's input:
// a stub row's Override button, the console's input line, the Errors
// selection and its requests, the Errors list drawn in view, the profiler's
// header and the status bar.

#include "dock/dock_views.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "headless_gui.h"
#include "theme/shell_paint.h"

namespace skv::dock {
namespace {

constexpr int kEnterKey = 257;

class DockFrames : public ::testing::Test {
protected:
    DockFrames() {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Enter] = kEnterKey;
    }

    // Draws one frame of a window 1000 by 400 at the origin without
    // padding, with the pointer at `mouse` and the left button as given.
    void frame(ImVec2 mouse, bool down, const std::function<void()>& contents) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 400));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("dock", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::PopStyleVar();
        contents();
        ImGui::End();
        test::HeadlessGui::end_frame();
    }

    // Moves there, presses and releases: the click lands in the third frame.
    void click(ImVec2 at, const std::function<void()>& contents) {
        frame(at, false, contents);
        frame(at, true, contents);
        frame(at, false, contents);
    }

    void key(int index, bool down) { ImGui::GetIO().KeysDown[index] = down; }

    test::HeadlessGui gui_{ImVec2(1200, 800)};
};

DevLogEntry entry(DevLogCategory category, std::string text) { return {"10:00:00.000", std::move(text), category}; }

TEST_F(DockFrames, OverrideButtonAnswersOnlyItsStubRowsApi) {
    const DevLogEntry stub = entry({DevLogCategory::UnimplementedApiWarning{"GetFoo", "a.lua:1", "nil"}}, "stub");
    const DevLogEntry engine = entry(kEngineLine, "plain");
    std::vector<std::optional<std::string>> answers;
    const auto rows = [&] {
        answers.clear();
        answers.push_back(draw_console_row(stub, {}));
        answers.push_back(draw_console_row(engine, {}));
    };
    // The button stands from 76 to 6 points before the right edge of the first row.
    click(ImVec2(1000 - 40, 10), rows);
    EXPECT_EQ(answers[0], "GetFoo");
    EXPECT_EQ(answers[1], std::nullopt);
    click(ImVec2(1000 - 40, 30), rows);
    EXPECT_EQ(answers[0], std::nullopt);
    EXPECT_EQ(answers[1], std::nullopt);
}

TEST_F(DockFrames, ConsoleInputHandsOverEachEnteredLineAndKeepsTheFocus) {
    DevLog log;
    ConsoleState state;
    std::vector<std::string> commands;
    const auto console = [&] {
        ConsoleRequests requests = console_view(state, log, DevLogFilterMode::All, false, {});
        if (requests.command) commands.push_back(*requests.command);
    };
    // The input line is the bottom 34 points of the 400-point window.
    click(ImVec2(300, 400 - 17), console);
    for (int round = 0; round < 2; ++round) {
        ImGui::GetIO().AddInputCharactersUTF8("/fstack");
        frame(ImVec2(300, 200), false, console);
        key(kEnterKey, true);
        frame(ImVec2(300, 200), false, console);
        key(kEnterKey, false);
        frame(ImVec2(300, 200), false, console);
        frame(ImVec2(300, 200), false, console);
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"/fstack", "/fstack"}));
    EXPECT_EQ(state.input, "");

    // An empty line is handed over as it is; the dispatcher ignores it.
    key(kEnterKey, true);
    frame(ImVec2(300, 200), false, console);
    key(kEnterKey, false);
    frame(ImVec2(300, 200), false, console);
    EXPECT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands.back(), "");
}

TEST_F(DockFrames, ClickedStubRowOpensTheOverrideBarWithItsText) {
    DevLog log;
    push_dev_log_entry(log, entry({DevLogCategory::UnimplementedApiWarning{"GetFoo", "a.lua:1", "nil"}}, "stub"));
    ConsoleState state;
    const std::map<std::string, std::string> overrides = {{"GetFoo", "42"}};
    std::optional<OverrideSave> saved;
    const auto console = [&] {
        ConsoleRequests requests = console_view(state, log, DevLogFilterMode::All, false, overrides);
        if (requests.save_override) saved = requests.save_override;
    };
    click(ImVec2(1000 - 40, 10), console);
    EXPECT_EQ(state.override_api, "GetFoo");
    EXPECT_EQ(state.override_text, "42");
    EXPECT_EQ(saved, std::nullopt);
}

TEST_F(DockFrames, OverrideBarSaveAnswersTheTextAndCloses) {
    DevLog log;
    ConsoleState state;
    state.override_api = "X";
    state.override_text = "nil";
    std::optional<OverrideSave> saved;
    const auto console = [&] {
        ConsoleRequests requests = console_view(state, log, DevLogFilterMode::All, false, {});
        if (requests.save_override) saved = requests.save_override;
    };
    // The bar's row under the list (400 - 34 - 32 points high), 4 points in:
    // its label, the 240-point text edit, then Save.
    float save_x = 0;
    frame(ImVec2(-1, -1), false, [&] {
        save_x = 10 + shell::text_size({FontFamily::Monospace, 11}, "Return override for X():").x + 8 + 240 + 8 + 10;
    });
    click(ImVec2(save_x, 400 - 34 - 32 + 4 + 12), console);
    EXPECT_EQ(saved, (OverrideSave{"X", "nil"}));
    EXPECT_EQ(state.override_api, std::nullopt);
}

TEST_F(DockFrames, ErrorsViewSelectsTheCrashAndReportsIt) {
    DevLog log;
    push_dev_log_entry(log, entry(kLuaErrorLine, "a.lua:1: boom\nstack traceback:\n\ta.lua:1: in main chunk"));
    lua::CapturedCrash crash;
    crash.error_message = "SKV_SampleCrash.lua:6: attempt to index local 'itemLink' (a nil value)";
    lua::CapturedFrame inner;
    inner.source = "SKV_SampleCrash.lua";
    inner.line = 6;
    inner.function_name = "ProcessRollWinner";
    inner.locals = {{"itemLink", "nil", "nil", true}};
    inner.upvalues = {{"SampleDB", "table", "{...}", false}};
    crash.frames = {inner};
    ErrorsState state;
    ErrorsRequests requests;
    frame(ImVec2(-1, -1), false, [&] { requests = errors_view(state, log, &crash, "Claude"); });
    EXPECT_EQ(state.selection, ErrorsSelection{ErrorsSelection::Crash{}});

    // Without the crash the group is selected.
    frame(ImVec2(-1, -1), false, [&] { requests = errors_view(state, log, nullptr, "Claude"); });
    EXPECT_EQ(state.selection, ErrorsSelection{ErrorsSelection::Group{"a.lua:1: boom"}});

    // Nothing at all: the empty state.
    DevLog empty;
    frame(ImVec2(-1, -1), false, [&] { requests = errors_view(state, empty, nullptr, "Claude"); });
    EXPECT_EQ(state.selection, ErrorsSelection{});
}

// An error's stack shows the addon's frames, with the host's own folded
// away, and a click on an addon frame asks for its file and line.
TEST_F(DockFrames, ErrorStackFoldsTheHostsFramesAndOpensAnAddonFrame) {
    DevLog log;
    push_dev_log_entry(log, entry(kLuaErrorLine,
                                  "Demo/Core.lua:5: boom\nstack traceback:\n\t[C]: in function 'error'\n"
                                  "\tDemo/Core.lua:5: in function <Demo/Core.lua:3>\n"
                                  "\t[string \"SKV_Bootstrap.lua\"]:900: in function 'SKV_FireEvent'\n"
                                  "\t[string \"SKV_Bootstrap.lua\"]:120: in function <[string \"SKV_Bootstrap.lua\"]:118>\n"
                                  "\tDemo/Core.lua:9: in main chunk\n\t[C]: ?"));
    ErrorsState state;
    std::vector<ErrorLocation> opened;
    const auto view = [&] {
        const ErrorsRequests requests = errors_view(state, log, nullptr, "Claude");
        if (requests.open_location) opened.push_back(*requests.open_location);
    };
    frame(ImVec2(-1, -1), false, view);
    for (float y = 2; y < 400; y += 5) click(ImVec2(560, y), view);
    std::vector<ErrorLocation> distinct;
    for (const ErrorLocation& location : opened) {
        if (std::find(distinct.begin(), distinct.end(), location) == distinct.end()) distinct.push_back(location);
    }
    EXPECT_EQ(distinct, (std::vector<ErrorLocation>{{"Demo/Core.lua", 5}, {"Demo/Core.lua", 9}}));
}

// An error that comes with its captured stack lists the addon's frames
// first, folds the host's behind one row, and a click on an addon frame
// picks it for its locals and asks for its file and line.
TEST_F(DockFrames, CapturedErrorStackListsTheAddonsFramesFirst) {
    const auto captured = [](std::uint64_t index, const char* source, std::int64_t line, const char* name, bool own) {
        lua::CapturedFrame frame;
        frame.index = index;
        frame.source = source;
        frame.line = line;
        frame.function_name = name;
        frame.own = own;
        if (!own) frame.locals = {{"target", "nil", "nil", true}, {"count", "number", "3", false}};
        return frame;
    };
    DevLogEntry raised = entry(kLuaErrorLine, "Demo/Core.lua:5: boom\nstack traceback:\n\t[C]: in function 'error'");
    raised.frames = std::make_shared<const std::vector<lua::CapturedFrame>>(std::vector<lua::CapturedFrame>{
        captured(0, "[C]", -1, "error", true), captured(1, "Demo/Core.lua", 5, "announce", false),
        captured(2, "Demo/Core.lua", 12, "anonymous", false),
        captured(3, "[string \"SKV_Bootstrap.lua\"]", 900, "dispatch", true)});
    DevLog log;
    push_dev_log_entry(log, std::move(raised));
    ErrorsState state;
    std::vector<ErrorLocation> opened;
    std::vector<std::size_t> picked;
    // Each sweep holds the host's frames folded or unfolded, whatever the
    // clicks on the fold's row do.
    bool unfolded = false;
    const auto view = [&] {
        state.host_frames_shown = unfolded;
        const ErrorsRequests requests = errors_view(state, log, nullptr, "Claude");
        if (requests.open_location) opened.push_back(*requests.open_location);
        if (state.error_frame && (picked.empty() || picked.back() != *state.error_frame)) {
            picked.push_back(*state.error_frame);
        }
    };
    frame(ImVec2(-1, -1), false, view);
    EXPECT_TRUE(picked.empty());
    for (float y = 2; y < 400; y += 5) click(ImVec2(560, y), view);
    // Folded, only the addon's two frames are there, top to bottom.
    EXPECT_EQ(picked, (std::vector<std::size_t>{1, 2}));
    unfolded = true;
    picked.clear();
    state.error_frame.reset();
    for (float y = 2; y < 400; y += 5) click(ImVec2(560, y), view);
    // Unfolded, the host's come after them.
    EXPECT_EQ(picked, (std::vector<std::size_t>{1, 2, 0, 3}));
    std::vector<ErrorLocation> distinct;
    for (const ErrorLocation& location : opened) {
        if (std::find(distinct.begin(), distinct.end(), location) == distinct.end()) distinct.push_back(location);
    }
    EXPECT_EQ(distinct, (std::vector<ErrorLocation>{{"Demo/Core.lua", 5}, {"Demo/Core.lua", 12}}));
}

TEST(ErrorsView, TellsTheHostsFramesApart) {
    struct Case {
        const char* location;
        bool host;
    };
    for (const Case& c : {Case{"[C]: ?", true}, Case{"[C]: in function 'error'", true}, Case{"(tail call): ?", true},
                          Case{"[string \"SKV_Bootstrap.lua\"]:900", true}, Case{"SKV_TestRunner.lua:12", true},
                          Case{"Demo/Core.lua:5", false}, Case{"Interface/AddOns/Demo/UI.xml:3", false},
                          Case{"[string \"Demo/Core.lua\"]:2", false}}) {
        EXPECT_EQ(is_host_traceback_line({"", c.location}), c.host) << c.location;
    }
}

TEST(ErrorsView, LocationsNameFilesBelowTheWorkspace) {
    struct Case {
        const char* location;
        const char* below;
    };
    const std::filesystem::path workspace = "/work/Demo";
    for (const Case& c : {Case{"Demo/Core.lua", "Core.lua"}, Case{"Interface/AddOns/Demo/UI/Frame.lua", "UI/Frame.lua"},
                          Case{"interface/addons/demo/Core.lua", "Core.lua"}, Case{".../AddOns/Demo/Core.lua", "Core.lua"},
                          Case{"Libs/LibStub.lua", "Libs/LibStub.lua"}}) {
        EXPECT_EQ(workspace_file_of_location(c.location, workspace), workspace / c.below) << c.location;
    }
}

// However many distinct errors there are, the list draws the rows in view
// and keeps the room of all of them to scroll through.
TEST_F(DockFrames, ErrorsListDrawsOnlyTheRowsInView) {
    struct Drawn {
        int vertices = 0;
        float height = 0;
    };
    const auto draw_list_of = [&](int errors) {
        DevLog log;
        for (int i = 0; i < errors; ++i) {
            push_dev_log_entry(log, entry(kLuaErrorLine, fmt::format("a.lua:1: problem {:03}\nstack traceback:", i)));
        }
        ErrorsState state;
        frame(ImVec2(-1, -1), false, [&] { errors_view(state, log, nullptr, "Claude"); });
        frame(ImVec2(-1, -1), false, [&] { errors_view(state, log, nullptr, "Claude"); });
        Drawn drawn;
        for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            if (!window->Active || std::string_view(window->Name).find("##skv_errors_list") == std::string_view::npos) {
                continue;
            }
            drawn.vertices = window->DrawList->VtxBuffer.Size;
            drawn.height = window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y;
        }
        return drawn;
    };
    const Drawn one = draw_list_of(1);
    const Drawn some = draw_list_of(40);
    const Drawn many = draw_list_of(400);
    ASSERT_GT(one.height, 0.0f);
    EXPECT_GT(some.vertices, one.vertices);
    // The rows in view differ only in their digits.
    EXPECT_NEAR(many.vertices, some.vertices, some.vertices / 100);
    // Each row more takes one row's room.
    EXPECT_FLOAT_EQ((many.height - some.height) / 360, one.height);
}

TEST_F(DockFrames, ProfilerHeaderClickSortsByTheColumn) {
    const std::vector<CpuProfileRow> profile = {{"OnEvent", 3, 1.5, 1.0, -2.0}, {"OnUpdate", 9, 0.5, 0.1, 1.0}};
    ProfilerSort sort;
    const auto table = [&] {
        if (auto changed = profiler_view(profile, sort)) sort = *changed;
    };
    // The columns take their widths from what the first frame measured.
    frame(ImVec2(-1, -1), false, table);
    frame(ImVec2(-1, -1), false, table);
    const ImGuiTable* grid = ImGui::TableFindByID(ImGui::GetCurrentContext()->Tables.GetByIndex(0)->ID);
    ASSERT_NE(grid, nullptr);
    const float calls_x = grid->Columns[1].MinX + 12;
    const float header_y = grid->OuterRect.Min.y + 6;
    click(ImVec2(calls_x, header_y), table);
    EXPECT_EQ(sort, (ProfilerSort{ProfilerColumn::Calls, true}));
    click(ImVec2(calls_x, header_y), table);
    EXPECT_EQ(sort, (ProfilerSort{ProfilerColumn::Calls, false}));
    click(ImVec2(grid->Columns[0].MinX + 12, header_y), table);
    EXPECT_EQ(sort, (ProfilerSort{ProfilerColumn::Handler, false}));
}

// The tab strip is laid out the same whichever tab is active: the Console's
// many tools must not fold the tabs to icons while the Profiler's few leave
// them their titles, or a tab moves under the pointer as another is picked.
TEST_F(DockFrames, TabStripKeepsItsLayoutWhicheverTabIsActive) {
    DevLog log;
    DockHeaderInputs in;
    in.tabs = dock_tabs(log, 0, 0);
    std::optional<float> tabs_end;
    for (const BottomTab active : {BottomTab::DevLogConsole, BottomTab::StacktraceLocals, BottomTab::Comms,
                                   BottomTab::ConflictAuditor, BottomTab::CpuEventProfiler}) {
        in.active = active;
        float end = 0;
        std::string search;
        int direction = 0;
        frame(ImVec2(-1, -1), false, [&] {
            dock_header(in, search, direction);
            // The last item the header drew is its last tab.
            end = ImGui::GetItemRectMax().x;
        });
        if (!tabs_end) tabs_end = end;
        EXPECT_FLOAT_EQ(end, *tabs_end) << static_cast<int>(active);
    }
}

TEST_F(DockFrames, StatusBarErrorCounterClickAsksForTheErrors) {
    StatusBarInputs in;
    in.errors = 4;
    const StatusBarItems items = status_bar_items(in);
    StatusClick clicked = StatusClick::None;
    const auto bar = [&] {
        if (const StatusClick click = status_bar_view(items); click != StatusClick::None) clicked = click;
    };
    // The third item of the left group, after two items and their gaps,
    // measured in a frame (fonts exist only there).
    float x = 0;
    frame(ImVec2(-1, -1), false, [&] {
        const FontId icon{FontFamily::Proportional, 12};
        const FontId text{FontFamily::Proportional, 11.5f};
        for (int i = 0; i < 2; ++i) {
            const StatusItem& item = items.left[static_cast<std::size_t>(i)];
            x += shell::text_size(text, item.text).x + 14;
            if (!item.icon.empty()) x += shell::text_size(icon, item.icon).x + 5;
        }
    });
    click(ImVec2(x + 4, 12), bar);
    EXPECT_EQ(clicked, StatusClick::ShowErrors);
}

}  // namespace
}  // namespace skv::dock
