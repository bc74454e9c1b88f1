// The Explorer side tab: its tree rows, revealing the open file, the
// outline of a Lua file, and the marks of unsaved files.

#include "side_tabs/explorer_tab/explorer_tab.h"

#include <gtest/gtest.h>

#include "headless_gui.h"
#include "item_id_watch.h"
#include "skv/app/editor/editor_files.h"
#include "skv/app/model/app_views.h"
#include "skv/app/model/app.h"
#include "temp_folder.h"
#include "window_panels_fixture.h"

namespace skv {

// Declared by hand, so the signature and namespace have to match the definition or the test fails
// to link. The tests drive the result through Panel::draw.
std::unique_ptr<Panel> make_explorer_tab_panel(App& app);

namespace {

namespace fs = std::filesystem;
using test::HeadlessGui;
using testing::TempFolder;

// The name is what follows the last slash: "Libs/Ace" gives "Ace". Without a slash rfind returns
// npos, and npos + 1 wraps to 0, so "UI" stays whole. The depth is not derived from rel; the
// caller has to pass the number of slashes in it.
FileIndexEntry folder_entry(std::string rel, std::uint32_t depth) {
    return {rel.substr(rel.rfind('/') + 1), fs::path("/w") / rel, rel, depth, true};
}
FileIndexEntry file_entry(std::string rel, std::uint32_t depth) {
    return {rel.substr(rel.rfind('/') + 1), fs::path("/w") / rel, rel, depth, false};
}

// Each folder stands directly before its contents, with depth rising by one per level. The tests
// below name rows by their index here, 0 for "Libs" to 6 for "Core.lua", so a new or moved entry
// shifts their expected numbers.
const std::vector<FileIndexEntry> kTree = {
    folder_entry("Libs", 0), folder_entry("Libs/Ace", 1), file_entry("Libs/Ace/Ace.lua", 2), file_entry("Libs/Lib.xml", 1),
    folder_entry("UI", 0),   file_entry("UI/Frame.xml", 1),  file_entry("Core.lua", 0),
};

// One frame of the Explorer in a 300 x 600 window, the pointer at `pointer`
// with its left button held or not.
void draw_explorer_frame(App& app, WindowState& window, Panel& explorer, ImVec2 pointer, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pointer;
    io.MouseDown[0] = down;
    HeadlessGui::begin_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(300, 600));
    ImGui::Begin("explorer", nullptr, ImGuiWindowFlags_NoDecoration);
    test::ModelContext context(app, window);
    explorer.draw(*context);
    ImGui::End();
    HeadlessGui::end_frame();
    // Applied once the frame has ended, so tests look at the model only after this function
    // returns. A click takes two calls at the same point, one with the button down and one with it
    // up.
    context.apply();
}

TEST(ExplorerTab, VisibleRowsFollowTheExpandedFoldersAndTheLimit) {
    struct Case {
        std::set<std::string> expanded;
        std::size_t limit;
        std::vector<std::size_t> rows;
        bool cut;
    };
    // An expanded folder shows nothing while its parent is closed: "Libs/Ace" alone still gives 0,
    // 4, 6. The cut flag means rows were left out, not that the limit was reached: three rows
    // under a limit of 3 are not cut, seven are.
    const std::vector<Case> cases = {
        {{}, 2000, {0, 4, 6}, false},
        {{"Libs"}, 2000, {0, 1, 3, 4, 6}, false},
        {{"Libs", "Libs/Ace", "UI"}, 2000, {0, 1, 2, 3, 4, 5, 6}, false},
        {{"Libs/Ace"}, 2000, {0, 4, 6}, false},
        {{"Libs", "Libs/Ace", "UI"}, 3, {0, 1, 2}, true},
        {{}, 3, {0, 4, 6}, false},
    };
    for (const Case& c : cases) {
        const VisibleTreeRows rows = visible_tree_rows(kTree, c.expanded, c.limit);
        EXPECT_EQ(rows.indices, c.rows);
        EXPECT_EQ(rows.cut, c.cut);
    }
}

TEST(ExplorerTab, RevealExpandsEachFolderAboveOnceWhateverItsCase) {
    std::set<std::string> expanded;
    // The result tells whether the set grew. The folders go in with the tree's spelling, "Libs"
    // and not "libs", so the second call finds both there and answers false, as does a path the
    // tree lacks.
    EXPECT_TRUE(reveal_in_tree(kTree, expanded, "libs/ACE/Ace.lua"));
    EXPECT_EQ(expanded, (std::set<std::string>{"Libs", "Libs/Ace"}));
    EXPECT_FALSE(reveal_in_tree(kTree, expanded, "Libs/Ace/Ace.lua"));
    EXPECT_FALSE(reveal_in_tree(kTree, expanded, "Missing/x.lua"));
}

TEST(ExplorerTab, OutlineListsNamedFunctions) {
    EditorTab tab;
    tab.language = SourceLanguage::Lua;
    tab.text = "function Addon:OnLoad(self)\r\n"
               "local function helper ()\n"
               "  function Foo.bar.baz(x) end\n"
               "local f = function() end\n"
               "-- function Commented(x)\n"
               "x = function named(y) end\n"
               "function(x) end\n"
               "function \xC3\xA9t\xC3\xA9(x)";
    EXPECT_EQ(find_lua_functions(tab), (std::vector<OutlineEntry>{{"Addon:OnLoad", 1}, {"helper", 2}, {"Foo.bar.baz", 3},
                                                                   {"\xC3\xA9t\xC3\xA9", 8}}));
    tab.language = SourceLanguage::Xml;
    EXPECT_TRUE(find_lua_functions(tab).empty());
}

TEST(ExplorerTab, OutlineSelectsTheFunctionAroundTheCursor) {
    const std::vector<OutlineEntry> outline = {{"first", 10}, {"second", 20}};
    struct Case {
        std::uint64_t cursor_line;
        std::optional<std::size_t> selected;
    };
    // The entry chosen is the last one starting at or before the cursor. Entries hold no end line,
    // so 15 still belongs to "first" and 25 to "second", while 5 lies before both.
    for (const Case& c : {Case{5, std::nullopt}, Case{10, 0}, Case{15, 0}, Case{20, 1}, Case{25, 1}}) {
        EXPECT_EQ(outline_entry_at(outline, c.cursor_line), c.selected) << c.cursor_line;
    }
    EXPECT_EQ(outline_entry_at({}, 3), std::nullopt);
}

TEST(ExplorerTab, UnsavedFilesAreFoundByPath) {
    std::vector<EditorTab> tabs(2);
    tabs[0].path = "/w/Core.lua";
    tabs[1].path = "/w/UI/Frame.xml";
    // Setting the text alone makes this tab count as unsaved; the first tab keeps its defaults and
    // counts as saved.
    tabs[1].text = "edited";
    EXPECT_FALSE(file_has_unsaved_changes(tabs, "/w/Core.lua"));
    // Paths are compared by meaning, not by spelling: the doubled slash and the "." still lead to
    // the second tab.
    EXPECT_TRUE(file_has_unsaved_changes(tabs, "/w//UI/./Frame.xml"));
    EXPECT_FALSE(file_has_unsaved_changes(tabs, "/w/Other.lua"));
}

TEST(ExplorerTab, OpeningADeepFileExpandsTheFoldersAboveAndClickingAFolderCollapsesIt) {
    TempFolder temp;
    const fs::path deep = temp.write("Libs/Ace/Ace.lua", "function Ace.New() end\n");
    temp.write("Core.lua", "x = 1\n");
    HeadlessGui gui;
    App app;
    WindowState window;
    app.workspace_path = temp.path().string();
    open_file_in_editor(code_view_host(app), window.editor, deep);
    std::unique_ptr<Panel> explorer = make_explorer_tab_panel(app);
    auto frame = [&](ImVec2 pointer, bool down) { draw_explorer_frame(app, window, *explorer, pointer, down); };
    frame({-1, -1}, false);
    EXPECT_EQ(app.prefs.explorer_expanded[app.workspace_path], (std::set<std::string>{"Libs", "Libs/Ace"}));
    // Rows touch: "Open editors" (24) and one row (22), 6 of space, the
    // tree's header (24), then "Libs" is the first tree row.
    const float libs_row = 24 + 22 + 6 + 24 + 11;
    frame({100, libs_row}, true);
    frame({100, libs_row}, false);
    // Collapsing "Libs" removes only its own entry. "Libs/Ace" stays in the set, hidden, and would
    // show expanded again once "Libs" is reopened.
    EXPECT_EQ(app.prefs.explorer_expanded[app.workspace_path], (std::set<std::string>{"Libs/Ace"}));
    frame({-1, -1}, false);
    EXPECT_EQ(app.prefs.explorer_expanded[app.workspace_path], (std::set<std::string>{"Libs/Ace"}))
        << "the revealed file is not revealed again until the current tab changes";
}

// The × of an Open editors row closes that tab as the tab strip's close
// button does: a saved one at once, an unsaved one after the question.
TEST(ExplorerTab, OpenEditorsCloseButtonClosesItsTab) {
    TempFolder temp;
    const fs::path saved = temp.write("Saved.lua", "a = 1\n");
    const fs::path edited = temp.write("Edited.lua", "b = 1\n");
    HeadlessGui gui;
    App app;
    WindowState window;
    app.workspace_path = temp.path().string();
    open_file_in_editor(code_view_host(app), window.editor, saved);
    open_file_in_editor(code_view_host(app), window.editor, edited);
    // The text changes in memory only, so this tab differs from its file while the first one does
    // not.
    window.editor.tabs[1].text += "-- edited\n";
    std::unique_ptr<Panel> explorer = make_explorer_tab_panel(app);
    test::ItemIdWatch watch;
    auto frame = [&](ImVec2 pointer, bool down) { draw_explorer_frame(app, window, *explorer, pointer, down); };
    const auto click_first_close = [&] {
        // A frame with the pointer away comes first, so the rectangles belong to the tabs as they
        // are now, also after an earlier click has closed one.
        frame({-1, -1}, false);
        const std::vector<ImRect> buttons = watch.rects_of("##explorer_close");
        // One button per open tab. A failed ASSERT leaves only this lambda, not the test, but it
        // does keep front() from running on an empty list.
        ASSERT_EQ(buttons.size(), window.editor.tabs.size());
        const ImVec2 at = buttons.front().GetCenter();
        frame(at, false);
        frame(at, true);
        frame(at, false);
        frame({-1, -1}, false);
    };
    click_first_close();
    ASSERT_EQ(window.editor.tabs.size(), 1u) << "the saved tab closes";
    EXPECT_EQ(window.editor.tabs[0].path, edited);
    EXPECT_FALSE(window.editor.pending_close);
    // The edited tab has moved from index 1 to 0, so the first button is now its own and the
    // pending close names index 0.
    click_first_close();
    EXPECT_EQ(window.editor.tabs.size(), 1u) << "the unsaved tab waits for the question";
    EXPECT_EQ(window.editor.pending_close, std::optional<std::size_t>(0));
}

}  // namespace
}  // namespace skv
