// The code view driven headless through the toolkit's input: typing, undo
// and the cursor kept per file, Ctrl+S, the goto-line scroll, and the split
// of the centre.

#include "code_view/code_view.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "headless_gui.h"
#include "item_id_watch.h"
#include "frame_loop/main_layout.h"
#include "skv/app/agent/agent.h"
#include "skv/app/common/palette.h"
#include "skv/app/editor/editor_files.h"
#include "skv/app/model/app_views.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/reload_actions.h"
#include "skv/core/unicode_text.h"
#include "temp_folder.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::HeadlessGui;
using testing::TempFolder;
using testing::read_file;

// Where the editor's first character stands: under the 34-high header and
// the 24-high breadcrumb bar, after the 62-wide gutter and the top margin.
constexpr float kTextLeft = 62.0f;
constexpr float kTextTop = 34.0f + 24.0f + 6.0f;
constexpr float kRowHeight = 16.0f;

class CodeViewDriver {
public:
    CodeViewDriver(App& app, WindowState& window) : app_(app), window_(window) {}

    // One frame of the code view over a 900 (or `set_width`) by 600 area at
    // the origin, with what the input functions queued; then what it asked
    // for is applied.
    // `beside` draws more after the view's window, in windows of its own.
    void frame(const std::function<void(ImGuiIO&)>& input = {}, const std::function<void()>& beside = {}) {
        ImGuiIO& io = ImGui::GetIO();
        if (input) input(io);
        window_.key_strokes = std::exchange(strokes_, {});
        HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width_, 600));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("code", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::PopStyleVar();
        test::ModelContext context(app_, window_);
        panel_.draw(*context);
        ImGui::End();
        if (beside) beside();
        HeadlessGui::end_frame();
        context.apply();
        window_.key_strokes.clear();
        for (int key : {GLFW_KEY_S, GLFW_KEY_Z, GLFW_KEY_LEFT, GLFW_KEY_TAB}) io.KeysDown[key] = false;
        io.KeyCtrl = false;
        io.KeyShift = false;
        io.MouseDown[0] = false;
    }

    static ImVec2 at(float column, float row) {
        return ImVec2(kTextLeft + column * char_width() + 1.0f, kTextTop + row * kRowHeight + 2.0f);
    }
    // The button held down at one place, then at the next, then let go.
    void drag(ImVec2 from, ImVec2 to, bool shift = false) {
        for (ImVec2 place : {from, to}) {
            frame([&](ImGuiIO& io) {
                io.MousePos = place;
                io.MouseDown[0] = true;
                io.KeyShift = shift;
            });
        }
        frame();
    }
    // Long enough without a press that the next click counts as a first.
    void pause() {
        for (int i = 0; i < 30; ++i) frame();
    }

    void click(float column, float row) {
        frame([&](ImGuiIO& io) {
            io.MousePos = ImVec2(kTextLeft + column * char_width() + 1.0f, kTextTop + row * kRowHeight + 2.0f);
            io.MouseDown[0] = true;
        });
        frame();
    }
    // Strokes that arrive before the next frame, as the window hands them
    // over.
    void queue_key(int key, int mods = 0) { strokes_.push_back({key, mods, 0}); }
    void queue_text(std::string_view text, int mods = 0) {
        for (std::size_t at = 0; at < text.size();) {
            const unicode::Utf8Sequence sequence = unicode::read_utf8_sequence(text, at);
            strokes_.push_back({0, mods, sequence.bits});
            at += sequence.length;
        }
    }
    void type(std::string_view text) {
        queue_text(text);
        frame();
    }
    void press(int key, bool ctrl = false) {
        queue_key(key, ctrl ? GLFW_MOD_CONTROL : 0);
        frame();
        frame();
    }

    static float char_width() { return ImGui::GetFont()->CalcTextSizeA(12.5f, FLT_MAX, 0.0f, "0").x; }
    CodeViewPanel& panel() { return panel_; }
    void set_width(float width) { width_ = width; }

private:
    float width_ = 900;
    App& app_;
    WindowState& window_;
    CodeViewPanel panel_;
    KeyStrokes strokes_;
};

// A workspace in a temporary folder holding the given files, each opened in
// the editor in that order, and the code view over them.
struct OpenedCodeView {
    TempFolder temp;
    std::vector<fs::path> files;
    HeadlessGui gui;
    App app;
    WindowState window;
    CodeViewDriver view{app, window};

    explicit OpenedCodeView(std::initializer_list<std::pair<const char*, std::string_view>> named) {
        for (const auto& [name, text] : named) files.push_back(temp.write(name, std::string(text)));
        window.attach(app);
        app.workspace_path = temp.path().string();
        for (const fs::path& file : files) open_file_in_editor(code_view_host(app), window.editor, file);
    }
};

TEST(CodeView, TypingUndoAndCursorStayWithEachFile) {
    OpenedCodeView opened({{"Core.lua", "local a = 1\r\nlocal b = 2\r\n"}, {"Other.lua", "x\n"}});
    WindowState& window = opened.window;
    CodeViewDriver& view = opened.view;
    window.editor.current_tab = 0;
    view.frame();
    view.click(4, 1);
    EXPECT_EQ(window.editor.cursor_line, 2u);
    EXPECT_EQ(window.editor.cursor_column, 5u);
    view.type("\xC3\xA9");
    EXPECT_EQ(window.editor.tabs[0].text, "local a = 1\r\nloca\xC3\xA9l b = 2\r\n");
    EXPECT_EQ(window.editor.cursor_column, 6u) << "columns count characters, not bytes";
    view.press(GLFW_KEY_Z, true);
    EXPECT_FALSE(tab_is_unsaved(window.editor.tabs[0]));

    view.type("X");
    window.editor.current_tab = 1;
    view.frame();
    view.click(1, 0);
    view.type("y");
    EXPECT_EQ(window.editor.tabs[1].text, "xy\n");
    window.editor.current_tab = 0;
    view.frame();
    view.frame();
    EXPECT_EQ(window.editor.cursor_line, 2u);
    EXPECT_EQ(window.editor.cursor_column, 6u);
    view.press(GLFW_KEY_Z, true);
    EXPECT_EQ(window.editor.tabs[0].text, "local a = 1\r\nlocal b = 2\r\n");
    EXPECT_EQ(window.editor.tabs[1].text, "xy\n") << "undo belongs to the file it was typed in";
}

TEST(CodeView, CtrlSSavesWithoutTypingAndTabInsertsATab) {
    OpenedCodeView opened({{"Core.lua", "a\r\nb\r\n"}});
    const fs::path& core = opened.files[0];
    WindowState& window = opened.window;
    CodeViewDriver& view = opened.view;
    view.frame();
    view.click(0, 1);
    view.press(GLFW_KEY_TAB);
    view.queue_key(GLFW_KEY_S, GLFW_MOD_CONTROL);
    view.queue_text("s", GLFW_MOD_CONTROL);
    view.frame([](ImGuiIO& io) {
        io.KeysDown[GLFW_KEY_S] = true;
        io.KeyCtrl = true;
    });
    EXPECT_EQ(read_file(core), "a\r\n\tb\r\n");
    EXPECT_FALSE(tab_is_unsaved(window.editor.tabs[0]));
    EXPECT_EQ(opened.app.dev_log.entries.back().text, "Saved Core.lua.");
}

// Strokes that all arrive between two frames, as quick typing or a tool's
// keys do: each counts, in its order, with the modifiers it came with
// (Shift is let go long before the frame looks).
TEST(CodeView, EveryStrokeBetweenTwoFramesCountsInItsOrder) {
    struct Case {
        const char* name;
        std::vector<KeyStroke> strokes;
        const char* text;
        std::size_t anchor, caret;
    };
    const KeyStroke backspace{GLFW_KEY_BACKSPACE, 0, 0};
    const KeyStroke shift_right{GLFW_KEY_RIGHT, GLFW_MOD_SHIFT, 0};
    const KeyStroke right{GLFW_KEY_RIGHT, 0, 0};
    const Case cases[] = {
        {"ten BackSpaces", std::vector<KeyStroke>(10, backspace), "abcdefghij\n", 0, 0},
        {"Shift+Right twice", {shift_right, shift_right}, "0123456789abcdefghij\n", 10, 12},
        {"Right, then Shift+Right", {right, shift_right}, "0123456789abcdefghij\n", 11, 12},
        {"a typed letter, BackSpace, another letter", {{0, 0, U'x'}, backspace, {0, 0, U'y'}},
         "0123456789yabcdefghij\n", 11, 11},
        {"Ctrl+Z after typing", {{0, 0, U'x'}, {GLFW_KEY_Z, GLFW_MOD_CONTROL, 0}}, "0123456789abcdefghij\n", 10, 10},
    };
    for (const Case& c : cases) {
        OpenedCodeView opened({{"Core.lua", "0123456789abcdefghij\n"}});
        const fs::path& core = opened.files[0];
        WindowState& window = opened.window;
        CodeViewDriver& view = opened.view;
        view.frame();
        view.click(10, 0);
        for (const KeyStroke& stroke : c.strokes) {
            if (stroke.key != 0) view.queue_key(stroke.key, stroke.mods);
            if (stroke.key == 0) view.queue_text(std::string(1, static_cast<char>(stroke.character)));
        }
        view.frame();
        EXPECT_EQ(window.editor.tabs[0].text, c.text) << c.name;
        const CodeEditorFile* file = view.panel().file_state(core.string());
        ASSERT_NE(file, nullptr) << c.name;
        EXPECT_EQ(file->memory.cursor.anchor, c.anchor) << c.name;
        EXPECT_EQ(file->memory.cursor.caret, c.caret) << c.name;
    }
}

// A file the game loads but the code view won't edit shows read-only:
// keys move and select, none changes the text, and Ctrl+S writes nothing.
TEST(CodeView, ReadOnlyTabMovesAndSelectsButNeverEdits) {
    OpenedCodeView opened({{"Locale.lua", "L[\"Caf\xE9\"] = 1\n"}});
    const fs::path& locale = opened.files[0];
    WindowState& window = opened.window;
    ASSERT_EQ(window.editor.tabs.size(), 1u);
    ASSERT_TRUE(window.editor.tabs[0].read_only_reason);
    const std::string shown = window.editor.tabs[0].text;
    CodeViewDriver& view = opened.view;
    // Wide enough for the reason, with the temporary folder's path, to
    // stand on one line.
    view.set_width(3000);
    view.frame();
    // The body starts a strip lower, under the reason.
    view.click(2, 1.5f);
    for (int key : {GLFW_KEY_BACKSPACE, GLFW_KEY_DELETE, GLFW_KEY_ENTER, GLFW_KEY_TAB}) view.queue_key(key);
    view.queue_text("x");
    view.queue_key(GLFW_KEY_RIGHT, GLFW_MOD_SHIFT);
    view.queue_key(GLFW_KEY_X, GLFW_MOD_CONTROL);
    view.queue_key(GLFW_KEY_V, GLFW_MOD_CONTROL);
    view.frame();
    EXPECT_EQ(window.editor.tabs[0].text, shown);
    const CodeEditorFile* file = view.panel().file_state(locale.string());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->memory.cursor.anchor, 2u);
    EXPECT_EQ(file->memory.cursor.caret, 3u);
    view.frame([](ImGuiIO& io) {
        io.KeysDown[GLFW_KEY_S] = true;
        io.KeyCtrl = true;
    });
    EXPECT_EQ(read_file(locale), "L[\"Caf\xE9\"] = 1\n");
}

// The read-only notice of a file that isn't UTF-8 names its whole path: in
// a narrow view it wraps onto more lines rather than running past the edge.
TEST(CodeView, ReadOnlyNoticeWrapsWithinANarrowView) {
    OpenedCodeView opened({{"Some/Deeper/Folder/Locale.lua", "x = 1 -- Caf\xE9\n"}});
    ASSERT_TRUE(opened.window.editor.tabs[0].read_only_reason);
    CodeViewDriver& view = opened.view;
    struct Notice {
        int vertices = 0;
        float right = 0, top = FLT_MAX, bottom = 0;
    };
    const auto notice_at = [&](float width) {
        view.set_width(width);
        view.frame();
        view.frame();
        // The view's own window paints the notice; the text is its child's.
        Notice notice;
        const ImGuiWindow* shown = test::HeadlessGui::drawn_window("code");
        if (shown == nullptr) return notice;
        for (const ImDrawVert& vertex : shown->DrawList->VtxBuffer) {
            if (vertex.col != palette::kWarning.packed()) continue;
            ++notice.vertices;
            notice.right = std::max(notice.right, vertex.pos.x);
            notice.top = std::min(notice.top, vertex.pos.y);
            notice.bottom = std::max(notice.bottom, vertex.pos.y);
        }
        return notice;
    };
    const Notice wide = notice_at(3000);
    ASSERT_GT(wide.vertices, 0);
    EXPECT_LT(wide.bottom - wide.top, 20.0f) << "one line where it fits";
    const Notice narrow = notice_at(360);
    EXPECT_EQ(narrow.vertices, wide.vertices) << "every character of the notice is drawn";
    EXPECT_LE(narrow.right, 360.0f);
    EXPECT_GT(narrow.bottom - narrow.top, 30.0f) << "the notice wraps";
}

// A gutter marker moves with its line as lines are typed above it, and a
// reload after the error is fixed takes it away.
TEST(CodeView, GutterMarkersFollowEditsAndLeaveWithAFixedError) {
    TempFolder temp;
    const fs::path core = temp.write("ws/Demo/Core.lua", "local a = 1\nerror('boom')\n");
    temp.write("ws/Demo/Demo.toc", "## Interface: 110200\nCore.lua\n");
    HeadlessGui gui;
    const std::unique_ptr<App> app = new_app_state(temp.path() / "data", std::nullopt, (temp.path() / "ws" / "Demo").string());
    WindowState window;
    window.attach(*app);
    open_file_in_editor(code_view_host(*app), window.editor, core);
    CodeViewDriver view(*app, window);
    view.frame();
    // Whether the gutter holds a marker on the line: a click on one hands
    // its error to the agent's message box.
    const auto marked = [&](float line) {
        window.agent_message_box.text.clear();
        view.frame([&](ImGuiIO& io) {
            io.MousePos = ImVec2(10.0f, kTextTop + (line - 0.5f) * kRowHeight);
            io.MouseDown[0] = true;
        });
        view.frame();
        view.pause();
        return !window.agent_message_box.text.empty();
    };
    ASSERT_TRUE(marked(2));

    view.click(0, 0);
    view.queue_text("-- a note");
    view.queue_key(GLFW_KEY_ENTER);
    view.frame();
    ASSERT_EQ(window.editor.tabs[0].text, "-- a note\nlocal a = 1\nerror('boom')\n");
    EXPECT_TRUE(marked(3));
    EXPECT_FALSE(marked(2));

    temp.write("ws/Demo/Core.lua", "local a = 1\n");
    request_reload(*app, "Saved Core.lua in the editor");
    view.frame();
    EXPECT_FALSE(marked(3));
    EXPECT_FALSE(marked(2));
}

TEST(CodeView, GotoLineScrollsTheLineToTheFourthRow) {
    TempFolder temp;
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line\n";
    const fs::path long_file = temp.write("Long.lua", text);
    HeadlessGui gui;
    App app;
    WindowState window;
    window.attach(app);
    open_file_in_editor(code_view_host(app), window.editor, long_file);
    CodeViewDriver view(app, window);
    struct Case {
        std::uint64_t line;
        float rows;
    };
    for (const Case& c : {Case{1, 0}, Case{4, 0}, Case{10, 6}, Case{3, 0}}) {
        window.editor.goto_line = c.line;
        view.frame();
        view.frame();
        EXPECT_FALSE(window.editor.goto_line);
        const ImGuiWindow* body = nullptr;
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            if (std::string_view(window->Name).starts_with("code/") && window->ScrollMax.y > 0) body = window;
        }
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->Scroll.y, c.rows * kRowHeight) << c.line;
        EXPECT_EQ(window.editor.cursor_line, c.line);
        EXPECT_EQ(window.editor.cursor_column, 1u);
        EXPECT_TRUE(view.panel().editor_focused());
    }
}

// The body's child window: the one that scrolls.
const ImGuiWindow* code_body() {
    const ImGuiWindow* body = nullptr;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (std::string_view(window->Name).starts_with("code/") && window->ScrollMax.y > 0) body = window;
    }
    return body;
}

// How many of the body's vertices are drawn in the line numbers' colour
// within the gutter's columns of the view.
int gutter_number_vertices(const ImGuiWindow& body) {
    int count = 0;
    const ImU32 colour = palette::kFaintText.packed();
    for (const ImDrawVert& vertex : body.DrawList->VtxBuffer) {
        if (vertex.col == colour && vertex.pos.x >= body.Pos.x && vertex.pos.x <= body.Pos.x + 50.0f) ++count;
    }
    return count;
}

// A long line typed scrolls the text sideways under the gutter, whose line
// numbers stay where they are; a jump to a line brings its start back.
TEST(CodeView, GutterStaysWhileTheTextScrollsSidewaysAndAJumpShowsTheLinesStart) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line\n";
    OpenedCodeView opened({{"Long.lua", text}});
    CodeViewDriver& view = opened.view;
    view.frame();
    view.click(0, 0);
    view.type(std::string(400, 'x'));
    view.frame();
    const ImGuiWindow* body = code_body();
    ASSERT_NE(body, nullptr);
    ASSERT_GT(body->Scroll.x, 200.0f) << "the caret at the long line's end scrolls the view";
    EXPECT_GT(gutter_number_vertices(*body), 0) << "the line numbers scrolled away";

    opened.window.editor.goto_line = 27;
    view.frame();
    view.frame();
    body = code_body();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Scroll.x, 0.0f);
    EXPECT_EQ(body->Scroll.y, 23 * kRowHeight);
    EXPECT_EQ(opened.window.editor.cursor_line, 27u);
    EXPECT_EQ(opened.window.editor.cursor_column, 1u);
    EXPECT_GT(gutter_number_vertices(*body), 0);
}

TEST(CodeView, MouseSelectsByDragShiftClickWordAndLine) {
    TempFolder temp;
    const fs::path core = temp.write("Core.lua", "local alpha = beta(1)\nreturn alpha\n");
    HeadlessGui gui;
    App app;
    WindowState window;
    window.attach(app);
    open_file_in_editor(code_view_host(app), window.editor, core);
    CodeViewDriver view(app, window);
    view.frame();
    struct Case {
        const char* gesture;
        std::function<void()> act;
        std::size_t start, end;
    };
    const Case cases[] = {
        {"drag from the start to the second line", [&] { view.drag(view.at(0, 0), view.at(5, 1)); }, 0, 27},
        {"click, then shift-click",
         [&] {
             view.click(6, 0);
             view.drag(view.at(11, 1), view.at(11, 1), true);
         },
         6, 33},
        {"double click in a word", [&] { view.click(8, 0), view.click(8, 0); }, 6, 11},
        {"triple click", [&] { view.click(8, 0), view.click(8, 0), view.click(8, 0); }, 0, 22},
        {"double click, then drag by words",
         [&] {
             view.click(8, 0);
             view.drag(view.at(8, 0), view.at(9, 1));
         },
         6, 34},
    };
    for (const Case& c : cases) {
        view.pause();
        c.act();
        ASSERT_TRUE(window.editor.selection.has_value()) << c.gesture;
        EXPECT_EQ(window.editor.selection->start, c.start) << c.gesture;
        EXPECT_EQ(window.editor.selection->end, c.end) << c.gesture;
        EXPECT_EQ(window.editor.tabs[0].text, "local alpha = beta(1)\nreturn alpha\n") << c.gesture;
    }
    // Typing replaces the selected word.
    view.pause();
    view.click(8, 0);
    view.click(8, 0);
    view.type("omega");
    EXPECT_EQ(window.editor.tabs[0].text, "local omega = beta(1)\nreturn alpha\n");
}

TEST(CodeView, CloseQuestionsKeepTabsWhoseSaveFailed) {
    TempFolder temp;
    const fs::path kept = temp.write("Foo/Core.lua", "a = 1\n");
    const fs::path other = temp.write("Other.lua", "b = 1\n");
    App app;
    WindowState window;
    window.attach(app);
    open_file_in_editor(code_view_host(app), window.editor, kept);
    open_file_in_editor(code_view_host(app), window.editor, other);
    for (EditorTab& tab : window.editor.tabs) tab.text += "-- edited\n";
    // Replacing the file needs its folder; a file in its place refuses it.
    fs::remove_all(temp.path() / "Foo");
    temp.write("Foo", "not a folder");

    window.editor.window_close_asked = true;
    answer_window_close_question(app, window.editor, UnsavedEditsChoice::Save);
    EXPECT_FALSE(window.editor.window_close_confirmed) << "a tab could not be written";
    EXPECT_FALSE(tab_is_unsaved(window.editor.tabs[1]));
    EXPECT_TRUE(std::any_of(app.dev_log.entries.begin(), app.dev_log.entries.end(), [&](const DevLogEntry& entry) {
        return entry.text.starts_with("Could not save " + kept.string() + ": ");
    }));

    struct Case {
        UnsavedEditsChoice choice;
        std::size_t tabs_left;
    };
    for (const Case& c : {Case{UnsavedEditsChoice::Cancel, 2}, Case{UnsavedEditsChoice::Save, 2},
                          Case{UnsavedEditsChoice::DontSave, 1}}) {
        window.editor.pending_close = 0;
        answer_tab_close_question(app, window.editor, kept, c.choice);
        EXPECT_FALSE(window.editor.pending_close);
        EXPECT_EQ(window.editor.tabs.size(), c.tabs_left) << static_cast<int>(c.choice);
        if (c.tabs_left == 2) {
            EXPECT_TRUE(tab_is_unsaved(window.editor.tabs[0])) << static_cast<int>(c.choice);
        }
    }
    answer_window_close_question(app, window.editor, UnsavedEditsChoice::Save);
    EXPECT_TRUE(window.editor.window_close_confirmed);
}

// The tab strip closes tabs as a user does it: a click on the close button
// (quick or held), a middle click on the tab, or Ctrl+W. A saved tab goes at
// once; an unsaved one asks first, and the question stays through Escape and
// a click beside it until one of its buttons answers.
TEST(CodeView, TabsCloseFromTheStripAndAnUnsavedOneAsksFirst) {
    enum class Gesture { CloseButton, HeldCloseButton, MiddleClick, CtrlW };
    struct Case {
        const char* name;
        Gesture gesture;
        const char* answer;
        std::size_t tabs_left;
        const char* on_disk;
    };
    const Case cases[] = {
        {"close button, Don't save", Gesture::CloseButton, "##|Don't save", 0, "b = 1\n"},
        {"held close button, Save", Gesture::HeldCloseButton, "##|Save", 0, "b = 1\n-- edited\n"},
        {"middle click, Cancel", Gesture::MiddleClick, "##|Cancel", 1, "b = 1\n"},
        {"Ctrl+W, Don't save", Gesture::CtrlW, "##|Don't save", 0, "b = 1\n"},
    };
    for (const Case& c : cases) {
        OpenedCodeView opened({{"Saved.lua", "a = 1\n"}, {"Edited.lua", "b = 1\n"}});
        WindowState& window = opened.window;
        CodeViewDriver& view = opened.view;
        test::ItemIdWatch watch;
        const auto click = [&](ImVec2 at, int button, int held_frames) {
            view.frame([&](ImGuiIO& io) { io.MousePos = at; });
            for (int i = 0; i <= held_frames; ++i) {
                view.frame([&](ImGuiIO& io) {
                    io.MousePos = at;
                    io.MouseDown[button] = true;
                });
            }
            view.frame([&](ImGuiIO& io) {
                io.MousePos = at;
                io.MouseDown[button] = false;
            });
            view.frame();
        };
        // Closes the tab shown first in the strip by the case's gesture.
        const auto close_first = [&] {
            window.editor.current_tab = 0;
            view.frame();
            const std::vector<ImRect> buttons = watch.rects_of("##close");
            ASSERT_EQ(buttons.size(), window.editor.tabs.size()) << c.name;
            const ImRect button = buttons.front();
            switch (c.gesture) {
                case Gesture::CloseButton: click(button.GetCenter(), 0, 0); break;
                case Gesture::HeldCloseButton: click(button.GetCenter(), 0, 18); break;
                case Gesture::MiddleClick: click(ImVec2(button.Min.x - 30.0f, button.GetCenter().y), 2, 0); break;
                case Gesture::CtrlW:
                    view.queue_key(GLFW_KEY_W, GLFW_MOD_CONTROL);
                    view.frame([](ImGuiIO& io) {
                        io.KeysDown[GLFW_KEY_W] = true;
                        io.KeyCtrl = true;
                    });
                    view.frame([](ImGuiIO& io) { io.KeysDown[GLFW_KEY_W] = false; });
                    break;
            }
        };
        const auto asking = [&] { return test::HeadlessGui::drawn_window("##skv_unsaved_close") != nullptr; };

        close_first();
        ASSERT_EQ(window.editor.tabs.size(), 1u) << c.name << ": the saved tab closes at once";
        EXPECT_EQ(window.editor.tabs[0].title, "Edited.lua") << c.name;
        EXPECT_EQ(window.editor.current_tab, std::optional<std::size_t>(0)) << c.name;
        EXPECT_FALSE(window.editor.pending_close) << c.name;
        EXPECT_FALSE(asking()) << c.name;

        window.editor.tabs[0].text += "-- edited\n";
        close_first();
        ASSERT_EQ(window.editor.tabs.size(), 1u) << c.name << ": the unsaved tab waits for the answer";
        EXPECT_EQ(window.editor.pending_close, std::optional<std::size_t>(0)) << c.name;
        ASSERT_TRUE(asking()) << c.name;
        view.queue_key(GLFW_KEY_ESCAPE);
        view.frame([](ImGuiIO& io) { io.KeysDown[GLFW_KEY_ESCAPE] = true; });
        view.frame([](ImGuiIO& io) { io.KeysDown[GLFW_KEY_ESCAPE] = false; });
        click(ImVec2(20.0f, 580.0f), 0, 0);
        EXPECT_TRUE(asking()) << c.name << ": Escape and a click beside the question leave it open";
        EXPECT_EQ(window.editor.pending_close, std::optional<std::size_t>(0)) << c.name;

        const std::optional<ImVec2> answer = watch.centre_of(c.answer);
        ASSERT_TRUE(answer) << c.name;
        click(*answer, 0, 0);
        EXPECT_FALSE(window.editor.pending_close) << c.name;
        EXPECT_FALSE(asking()) << c.name;
        EXPECT_EQ(window.editor.tabs.size(), c.tabs_left) << c.name;
        EXPECT_EQ(read_file(opened.files[1]), c.on_disk) << c.name;
        if (c.tabs_left == 1) {
            EXPECT_TRUE(tab_is_unsaved(window.editor.tabs[0])) << c.name << ": Cancel keeps the edits";
        }
    }
}

// Ctrl+W typed into another text field belongs to that field: the tab
// stays open, and closes once the field has let go of the keys.
TEST(CodeView, CtrlWInAnotherFieldLeavesTheTabOpen) {
    OpenedCodeView opened({{"Saved.lua", "a = 1\n"}});
    CodeViewDriver& view = opened.view;
    std::string typed;
    // A field in a window of its own below the view, as the Console's
    // search is.
    const auto field = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 650));
        ImGui::SetNextWindowSize(ImVec2(400, 100));
        ImGui::Begin("elsewhere", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetNextItemWidth(200);
        ImGui::InputText("##field", typed.data(), typed.capacity() + 1);
        ImGui::End();
    };
    const auto click = [&](ImVec2 at) {
        view.frame([&](ImGuiIO& io) { io.MousePos = at; }, field);
        view.frame(
            [&](ImGuiIO& io) {
                io.MousePos = at;
                io.MouseDown[0] = true;
            },
            field);
        view.frame([&](ImGuiIO& io) { io.MousePos = at; }, field);
        view.frame({}, field);
    };
    const auto ctrl_w = [&] {
        view.queue_key(GLFW_KEY_W, GLFW_MOD_CONTROL);
        view.frame(
            [](ImGuiIO& io) {
                io.KeysDown[GLFW_KEY_W] = true;
                io.KeyCtrl = true;
            },
            field);
        view.frame([](ImGuiIO& io) { io.KeysDown[GLFW_KEY_W] = false; }, field);
    };
    click(ImVec2(60, 670));
    ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the field has the keys";
    ctrl_w();
    EXPECT_EQ(opened.window.editor.tabs.size(), 1u);
    click(ImVec2(300, 300));
    ctrl_w();
    EXPECT_TRUE(opened.window.editor.tabs.empty());
}

// The unsaved-changes question is a new modal, shown by the toolkit only
// in its second frame: its first asks for that frame, so that an idle
// window shows the question without waiting for input.
TEST(CodeView, TheCloseQuestionsFirstFrameAsksForTheNext) {
    OpenedCodeView opened({{"Edited.lua", "b = 1\n"}});
    opened.window.editor.tabs[0].text += "-- edited\n";
    request_close_tab(opened.window.editor, 0);
    for (const bool first : {true, false}) {
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(900, 600));
        ImGui::Begin("code", nullptr, ImGuiWindowFlags_NoDecoration);
        test::ModelContext context(opened.app, opened.window);
        opened.view.panel().draw(*context);
        ImGui::End();
        test::HeadlessGui::end_frame();
        const std::vector<PanelIntent> asked = context.intents().take();
        EXPECT_EQ(std::any_of(asked.begin(), asked.end(),
                              [](const PanelIntent& intent) { return std::holds_alternative<Redraw>(intent); }),
                  first);
    }
    EXPECT_NE(test::HeadlessGui::drawn_window("##skv_unsaved_close"), nullptr);
}

// The window's close question names the unsaved files: the one by name,
// several by count with each listed; saved tabs are not among them.
TEST(CodeView, WindowCloseQuestionNamesTheUnsavedFiles) {
    const auto tab = [](std::string title, bool unsaved) {
        EditorTab made;
        made.title = std::move(title);
        made.text = unsaved ? "edited" : "";
        return made;
    };
    struct Case {
        std::vector<EditorTab> tabs;
        std::string subject;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {{tab("Foo/Core.lua", true), tab("Foo/Saved.lua", false)}, "Foo/Core.lua", {}},
        {{tab("Foo/Core.lua", true), tab("Foo/Saved.lua", false), tab("Foo/UI.xml", true)},
         "2 files",
         {"Foo/Core.lua", "Foo/UI.xml"}},
    };
    for (const Case& c : cases) {
        EditorState editor;
        editor.tabs = c.tabs;
        const WindowCloseQuestionText question = window_close_question_text(editor);
        EXPECT_EQ(question.subject, c.subject);
        EXPECT_EQ(question.listed, c.listed) << c.subject;
    }
}

// Whether the last frame drew anything in the colour.
bool drew_colour(Rgba colour) {
    const ImDrawData* data = ImGui::GetDrawData();
    for (int list = 0; list < data->CmdListsCount; ++list) {
        for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) {
            if (vertex.col == colour.packed()) return true;
        }
    }
    return false;
}

TEST(CodeView, AgentAddedLinesShowOnlyWhileTheTabIsSaved) {
    TempFolder temp;
    const fs::path core = temp.write("Core.lua", "a\nadded\nb\n");
    HeadlessGui gui;
    App app;
    WindowState window;
    window.attach(app);
    app.agent->edits.push_back({core, std::string("a\nb\n")});
    open_file_in_editor(code_view_host(app), window.editor, core);
    CodeViewDriver view(app, window);
    view.frame();
    EXPECT_TRUE(drew_colour(palette::kSuccess));
    view.click(0, 0);
    view.type("x");
    view.frame();
    EXPECT_TRUE(tab_is_unsaved(window.editor.tabs[0]));
    EXPECT_FALSE(drew_colour(palette::kSuccess));
}

TEST(CodeView, SplitsTheCentreIntoTwoPanesAroundADivider) {
    struct Case {
        PanelRect area;
        bool stacked;
        CenterSplit split;
    };
    const std::vector<Case> cases = {
        {{{0, 0}, {1001, 400}}, false, {{{0, 0}, {501, 400}}, {{502, 0}, {1001, 400}}, 501}},
        {{{10, 20}, {110, 221}}, true, {{{10, 20}, {110, 121}}, {{10, 122}, {110, 221}}, 121}},
    };
    for (const Case& c : cases) {
        const CenterSplit split = split_center_area(c.area, c.stacked);
        EXPECT_EQ(split.divider, c.split.divider);
        for (auto [got, want] : {std::pair{split.first, c.split.first}, std::pair{split.second, c.split.second}}) {
            EXPECT_EQ(got.min.x, want.min.x);
            EXPECT_EQ(got.min.y, want.min.y);
            EXPECT_EQ(got.max.x, want.max.x);
            EXPECT_EQ(got.max.y, want.max.y);
        }
    }
}

}  // namespace
}  // namespace skv
