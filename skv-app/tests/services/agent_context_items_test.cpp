// What goes with the next message to the agent by itself: which items an
// App's state offers, in which order, and the text each hands the agent.

#include "skv/app/agent/agent_context_items.h"

#include <gtest/gtest.h>

#include <functional>

#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_context.h"
#include "skv/app/editor/editor_state.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/lua/vm/debug_chunk.h"
#include "temp_folder.h"

namespace skv {
namespace {

using skv::testing::TempFolder;
using namespace agent_panel;
using agent_panel::ContextItem;
using Lines = std::pair<std::uint64_t, std::uint64_t>;

TEST(AgentContextItems, SelectionsCountTheLinesTheyTouch) {
    const std::string text = "one\ntwo\nthree\nfour\nfive\nsix\n";
    struct Case {
        std::size_t start;
        std::size_t end;
        Lines lines;
    };
    const Case cases[] = {
        {8, 24, {3, 5}},   // from the start of line 3 to just after the break that ends line 5
        {9, 11, {3, 3}},   // inside one line
        {8, 23, {3, 5}},   // up to the break itself
        {3, 4, {1, 1}},    // only the break that ends line 1
        {0, 28, {1, 6}},   // the whole text
    };
    for (const Case& c : cases) EXPECT_EQ(selection_lines(text, c.start, c.end), c.lines) << c.start << "-" << c.end;
    // Indices count characters, not bytes.
    EXPECT_EQ(selection_lines("é\né\né", 2, 5), (Lines{2, 3}));
}

// A label adds the line number once when both ends are equal, so 3-3 reads "Core.lua:3". A crash
// has a fixed label, which is why its item can leave the name empty.
TEST(AgentContextItems, LabelsNameTheFileLinesFrameErrorOrCrash) {
    const std::pair<ContextItem, std::string> cases[] = {
        {{ContextItem::Kind::File, "Core.lua", std::nullopt}, "Core.lua"},
        {{ContextItem::Kind::File, "Core.lua", Lines{3, 3}}, "Core.lua:3"},
        {{ContextItem::Kind::File, "Core.lua", Lines{3, 5}}, "Core.lua:3-5"},
        {{ContextItem::Kind::Frame, "MyFrame", std::nullopt}, "MyFrame"},
        {{ContextItem::Kind::Error, "Core.lua:5: boom", std::nullopt}, "Core.lua:5: boom"},
        {{ContextItem::Kind::Crash, "", std::nullopt}, "Captured crash"},
    };
    for (const auto& [item, label] : cases) EXPECT_EQ(context_item_label(item), label);
    EXPECT_NE(context_item_identity(cases[1].first), context_item_identity(cases[2].first));
    EXPECT_NE(context_item_identity(cases[0].first), context_item_identity(cases[1].first));
}

// A workspace addon, an App over it, and a code view with two open files.
struct ContextApp {
    // Members are destroyed in reverse order, so the App goes before the folder it was opened on.
    TempFolder dir;
    std::unique_ptr<App> app;
    EditorState editor;

    ContextApp() {
        // The addon on disk holds just these two files. Core.lua and Ui.xml below exist as tabs
        // alone, so the texts the tests expect must come from the editor's buffers and not from
        // disk.
        dir.write("Addon/Addon.toc", "## Interface: 110000\nAddon.lua\n");
        dir.write("Addon/Addon.lua", "print('hi')\n");
        app = new_app_state(dir.path() / "data", std::nullopt, (dir.path() / "Addon").string());
        reset();
    }

    // No item sent or pinned, the inspector closed, and the two files open.
    void reset() {
        // The table tests share one scene and call this before each case, so state that an arrange
        // step changes has to be put back here. The dev log and the frames are left as they are:
        // errors pushed before a loop stay available to all its cases.
        app->prefs.inspector_open = false;
        app->agent->used_context_items.clear();
        app->agent->pinned_context_item.reset();
        editor = EditorState{};
        open_tab("Core.lua", "local a = 1\nlocal b = 2\nreturn a\n", "local a = 1\nlocal b = 2\nreturn a\n");
        open_tab("Ui.xml", "<Ui>\n</Ui>\n", "<Ui/>\n");
        editor.current_tab = 0;
        editor.cursor_line = 2;
    }

    // Appends without making the tab current. The order of calls fixes the indices the cases use:
    // 0 for Core.lua and 1 for Ui.xml.
    void open_tab(const std::string& rel, std::string text, std::string saved) {
        EditorTab tab;
        tab.path = dir.path() / "Addon" / rel;
        tab.title = rel;
        tab.text = std::move(text);
        tab.saved_text = std::move(saved);
        editor.tabs.push_back(std::move(tab));
    }

    // Makes the tab current too, because a selection counts only when its path is the current
    // file's. The index isn't checked, so the tab must already be open.
    void select(std::size_t tab, std::size_t start, std::size_t end) {
        editor.current_tab = tab;
        editor.selection = EditorSelection{editor.tabs[tab].path, start, end};
    }

    // Built anew for each call, so a case that flips inspector_open or changes the agent's items
    // is seen by the next labels() or text_of().
    ContextSources sources() const {
        return ContextSources{app->dev_log.errors, app->frames, app->agent.get(), app->prefs.inspector_open};
    }

    // Runs the collection and keeps just the labels, in the order offered, so one comparison
    // checks both which items come and their order.
    std::vector<std::string> labels(std::string_view frame = "") {
        std::vector<std::string> out;
        for (const ContextItem& item : collect_context_items(sources(), editor, frame))
            out.push_back(context_item_label(item));
        return out;
    }

    // Gives nothing when the item has no text to hand over, such as a file without a tab. The
    // crash defaults to null, which is how the table gets its "no captured crash" case.
    std::optional<std::string> text_of(const ContextItem& item, const lua::CapturedCrash* crash = nullptr) {
        std::optional<Attachment> attachment = context_item_attachment(sources(), editor, crash, nullptr, item);
        if (!attachment) return std::nullopt;
        // Every text a test fetches also has its label checked, so the chip the user sees and the
        // attachment sent can't drift apart.
        EXPECT_EQ(attachment->label, context_item_label(item));
        return attachment->text;
    }
};

// The expected order is file, frame, pinned item. An item is left out when its identity is among
// the used ones, and the frame needs both an open inspector and a name that app->frames knows. An
// empty selection counts as none, so 5-5 offers the whole file.
TEST(AgentContextItems, ItemsComeFileFrameThenPinnedLessTheUsedOnes) {
    struct Case {
        const char* name;
        std::function<void(ContextApp&)> arrange;
        std::string frame;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"the current file", [](ContextApp&) {}, "", {"Core.lua"}},
        {"no current file", [](ContextApp& t) { t.editor.current_tab.reset(); }, "", {}},
        {"a selection", [](ContextApp& t) { t.select(0, 12, 24); }, "", {"Core.lua:2"}},
        {"a selection over lines", [](ContextApp& t) { t.select(0, 0, 24); }, "", {"Core.lua:1-2"}},
        {"an empty selection", [](ContextApp& t) { t.select(0, 5, 5); }, "", {"Core.lua"}},
        {"a selection in another file",
         [](ContextApp& t) {
             // Sets the selection directly, since select() would also make Ui.xml current and the
             // mismatch between selection and current file would be lost.
             t.editor.selection = EditorSelection{t.editor.tabs[1].path, 0, 3};
         },
         "",
         {"Core.lua"}},
        {"the inspected frame",
         [](ContextApp& t) { t.app->prefs.inspector_open = true; },
         "UIParent",
         {"Core.lua", "UIParent"}},
        {"the inspector closed", [](ContextApp&) {}, "UIParent", {"Core.lua"}},
        {"an unknown frame", [](ContextApp& t) { t.app->prefs.inspector_open = true; }, "NoSuchFrame", {"Core.lua"}},
        {"a pinned error",
         [](ContextApp& t) {
             pin_context_item(t.app->agent.get(), {ContextItem::Kind::Error, "Core.lua:5: boom", std::nullopt});
         },
         "",
         {"Core.lua", "Core.lua:5: boom"}},
        {"a pinned crash and the frame",
         [](ContextApp& t) {
             t.app->prefs.inspector_open = true;
             pin_context_item(t.app->agent.get(), {ContextItem::Kind::Crash, "", std::nullopt});
         },
         "UIParent",
         {"Core.lua", "UIParent", "Captured crash"}},
        {"the file sent once",
         [](ContextApp& t) {
             t.app->agent->used_context_items.insert(
                 context_item_identity({ContextItem::Kind::File, "Core.lua", std::nullopt}));
         },
         "",
         {}},
        {"lines of the file sent once",
         [](ContextApp& t) {
             t.app->agent->used_context_items.insert(
                 context_item_identity({ContextItem::Kind::File, "Core.lua", std::nullopt}));
             t.select(0, 12, 24);
         },
         "",
         {"Core.lua:2"}},
    };
    ContextApp scene;
    for (const Case& c : cases) {
        scene.reset();
        c.arrange(scene);
        EXPECT_EQ(scene.labels(c.frame), c.labels) << c.name;
    }
}

// Walks one error through pin, send, pin again and new chat. The steps build on each other, so
// their order can't change.
TEST(AgentContextItems, PinningAgainOffersAnItemLeftOutAndANewChatOffersEveryItem) {
    ContextApp scene;
    std::unique_ptr<App>& app = scene.app;
    const ContextItem error{ContextItem::Kind::Error, "Core.lua:5: boom", std::nullopt};
    pin_context_item(app->agent.get(), error);
    app->agent->used_context_items.insert(context_item_identity(error));
    app->agent->used_context_items.insert(context_item_identity({ContextItem::Kind::File, "Core.lua", std::nullopt}));
    // Being pinned isn't enough: both the error and the file are marked used, so nothing is
    // offered.
    EXPECT_TRUE(scene.labels().empty());
    pin_context_item(app->agent.get(), error);
    // Pinning again lifts the used mark from the error alone, and Core.lua stays left out.
    EXPECT_EQ(scene.labels(), (std::vector<std::string>{"Core.lua:5: boom"}));
    // A new chat forgets the used items but keeps the pin, so the file and the error both come
    // back.
    start_new_chat(*app->agent);
    EXPECT_EQ(scene.labels(), (std::vector<std::string>{"Core.lua", "Core.lua:5: boom"}));
}

TEST(AgentContextItems, EachItemHandsTheAgentItsText) {
    ContextApp scene;
    std::unique_ptr<App>& app = scene.app;
    // An error item is named by the first line of its message, while the text sent carries the
    // whole trace. The same error is pushed three times with another one in between, so the count
    // of 3 must not depend on the repeats being neighbours.
    push_dev_log(*app, kLuaErrorLine, "Core.lua:5: boom\nstack traceback:\n  Core.lua:5: in main chunk");
    push_dev_log(*app, kLuaErrorLine, "Once.lua:1: bad\nstack one");
    push_dev_log(*app, kLuaErrorLine, "Core.lua:5: boom\nstack traceback:\n  Core.lua:5: in main chunk");
    push_dev_log(*app, kLuaErrorLine, "Core.lua:5: boom\nstack traceback:\n  Core.lua:5: in main chunk");
    // Used after the table alone; the cases themselves run without a crash.
    lua::CapturedCrash crash;
    crash.error_message = "Core.lua:3: attempt to index local 'itemLink' (a nil value)";
    lua::CapturedFrame frame;
    frame.index = 1;
    frame.source = "Core.lua";
    frame.line = 3;
    frame.function_name = "ProcessRollWinner";
    frame.locals = {{"itemLink", "nil", "nil", true}};
    crash.frames = {frame};

    struct Case {
        const char* name;
        std::function<void(ContextApp&)> arrange;
        ContextItem item;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"the file with the cursor", [](ContextApp&) {}, {ContextItem::Kind::File, "Core.lua", std::nullopt},
         "The user has Core.lua open in SKV's code view, with the cursor on line 2:\n```lua\nlocal a = 1\nlocal b = "
         "2\nreturn a\n\n```"},
        {"an unsaved file that isn't current", [](ContextApp&) {}, {ContextItem::Kind::File, "Ui.xml", std::nullopt},
         "The user has Ui.xml open in SKV's code view, with the user's unsaved changes, with the cursor on line "
         "2:\n```xml\n<Ui>\n</Ui>\n\n```"},
        {"one selected line", [](ContextApp& t) { t.select(0, 12, 23); }, {ContextItem::Kind::File, "Core.lua", Lines{2, 2}},
         "The user selected line 2 of Core.lua in SKV's code view:\n```lua\nlocal b = 2\n```"},
        {"selected lines", [](ContextApp& t) { t.select(0, 0, 24); }, {ContextItem::Kind::File, "Core.lua", Lines{1, 2}},
         "The user selected lines 1-2 of Core.lua in SKV's code view:\n```lua\nlocal a = 1\nlocal b = 2\n\n```"},
        {"lines whose selection is gone", [](ContextApp&) {}, {ContextItem::Kind::File, "Core.lua", Lines{1, 2}},
         "The user has Core.lua open in SKV's code view, with the cursor on line 2:\n```lua\nlocal a = 1\nlocal b = "
         "2\nreturn a\n\n```"},
        {"a file no tab holds", [](ContextApp&) {}, {ContextItem::Kind::File, "Gone.lua", std::nullopt}, std::nullopt},
        {"an error seen three times", [](ContextApp&) {}, {ContextItem::Kind::Error, "Core.lua:5: boom", std::nullopt},
         "This script error from SKV's dev log (it happened 3 times):\n```\nCore.lua:5: boom\nstack traceback:\n  "
         "Core.lua:5: in main chunk\n```"},
        {"an error seen once", [](ContextApp&) {}, {ContextItem::Kind::Error, "Once.lua:1: bad", std::nullopt},
         "This script error from SKV's dev log:\n```\nOnce.lua:1: bad\nstack one\n```"},
        {"an error that left the log", [](ContextApp&) {}, {ContextItem::Kind::Error, "Gone.lua:1: x", std::nullopt},
         std::nullopt},
        {"no captured crash", [](ContextApp&) {}, {ContextItem::Kind::Crash, "", std::nullopt}, std::nullopt},
        {"no such frame", [](ContextApp&) {}, {ContextItem::Kind::Frame, "NoSuchFrame", std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        scene.reset();
        c.arrange(scene);
        // A missing text compares as nullopt, so cases that must hand over nothing go through the
        // same check as the others.
        EXPECT_EQ(scene.text_of(c.item), c.text) << c.name;
    }

    // The body is compared with format_crash_locals itself, whose layout has its own tests; here
    // it matters that the sentence comes first and both the message and the frames are passed on.
    EXPECT_EQ(scene.text_of({ContextItem::Kind::Crash, "", std::nullopt}, &crash),
              "This crash SKV captured, with its stack and each frame's locals:\n" +
                  format_crash_locals(crash.error_message, crash.frames));
    const std::optional<std::string> frame_text = scene.text_of({ContextItem::Kind::Frame, "UIParent", std::nullopt});
    ASSERT_TRUE(frame_text.has_value());
    // The item must give the same text as frame_for_message for the same frame, with null as its
    // second argument as in text_of(). The next check makes sure that the shared text does name
    // the frame.
    EXPECT_EQ(*frame_text, frame_for_message(app->frames, nullptr, "UIParent")->second);
    EXPECT_NE(frame_text->find("UIParent"), std::string::npos);
}

TEST(AgentContextItems, LongTextsAreCutWithANote) {
    ContextApp scene;
    EditorState& editor = scene.editor;
    // Five characters over the limit, so the cut must happen and the note counts 5. The saved text
    // is set to match, or the file would be described as unsaved too.
    editor.tabs[0].text = std::string(kAttachmentChars + 5, 'x');
    editor.tabs[0].saved_text = editor.tabs[0].text;
    const std::optional<std::string> text = scene.text_of({ContextItem::Kind::File, "Core.lua", std::nullopt});
    ASSERT_TRUE(text.has_value());
    // The cut text with its note has to appear in full, and the uncut one must not appear at all.
    // The second check catches a text that is sent whole beside the cut one.
    EXPECT_NE(text->find(truncate_chars_with_note(editor.tabs[0].text, kAttachmentChars)), std::string::npos);
    EXPECT_EQ(text->find(editor.tabs[0].text), std::string::npos);
}

}  // namespace
}  // namespace skv
