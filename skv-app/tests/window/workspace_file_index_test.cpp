// The workspace listing: its order, what it leaves out, when it is built
// again, and the Explorer's remembered folders it prunes.

#include "side_tabs/workspace_tab/workspace_file_index.h"

#include <gtest/gtest.h>

#include "frame_loop/window_panel_list.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/reload_actions.h"
#include "skv/lua/world/world.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// Keeps the order of the entries, so one comparison against a literal list checks both what is
// listed and where.
std::vector<std::string> rel_paths(const std::vector<FileIndexEntry>& entries) {
    std::vector<std::string> paths;
    for (const FileIndexEntry& entry : entries) paths.push_back(entry.rel_path);
    return paths;
}

// Folders come before files at each level, and names sort without regard to case. Byte order would
// put "Locale" before "libs" and "Core.lua" before "b.lua". The ".git" folder disappears together
// with its content.
TEST(WorkspaceFileIndex, ListsFoldersFirstDepthFirstWithoutHiddenEntries) {
    TempDir dir;
    write_file(dir / ".git" / "HEAD", "");
    write_file(dir / "Core.lua", "");
    write_file(dir / "b.lua", "");
    write_file(dir / "A.lua", "");
    write_file(dir / "libs" / "Lib.lua", "");
    write_file(dir / "Locale" / "enUS.lua", "");
    std::vector<FileIndexEntry> entries;
    walk_folder_tree(dir.path(), 0, std::nullopt, entries);
    EXPECT_EQ(rel_paths(entries), (std::vector<std::string>{"libs", "libs/Lib.lua", "Locale", "Locale/enUS.lua",
                                                            "A.lua", "b.lua", "Core.lua"}));
    EXPECT_EQ(entries[1].depth, 1u);
    EXPECT_TRUE(entries[0].is_folder);
    EXPECT_EQ(entries[1].name, "Lib.lua");
}

TEST(WorkspaceFileIndex, StopsAtTheCapAndNeverEntersALinkedFolder) {
    TempDir dir;
    fs::create_directories(dir / "many");
    // Five files more than the cap, besides the "many" folder and the link, so the walk has to
    // stop early to end at exactly the cap.
    for (std::size_t i = 0; i < kMaxFileIndexEntries + 5; ++i) {
        std::ofstream(dir / "many" / ("f" + std::to_string(i)));
    }
    fs::create_directory_symlink(dir.path(), dir / "loop");
    std::vector<FileIndexEntry> entries;
    walk_folder_tree(dir.path(), 0, std::nullopt, entries);
    EXPECT_EQ(entries.size(), kMaxFileIndexEntries);

    // The count above would also be the cap if the walk followed the link, so a tree far below the
    // cap is needed to show that the link is listed as a folder but has nothing under it.
    TempDir small;
    write_file(small / "a.lua", "");
    fs::create_directory_symlink(small.path(), small / "loop");
    entries.clear();
    walk_folder_tree(small.path(), 0, std::nullopt, entries);
    EXPECT_EQ(rel_paths(entries), (std::vector<std::string>{"loop", "a.lua"}));
}

TEST(WorkspaceFileIndex, RebuildsOnAReloadAndPrunesGoneExpandedFolders) {
    TempDir dir;
    write_file(dir / "ws" / "Demo" / "Demo.toc", "Core.lua\n");
    write_file(dir / "ws" / "Demo" / "Core.lua", "");
    write_file(dir / "ws" / "Demo" / "libs" / "x.lua", "");
    const std::string folder = (dir / "ws" / "Demo").string();
    auto app = new_app_state(dir / "data", std::nullopt, folder);
    app->prefs.explorer_expanded[folder] = {"libs", "gone"};
    std::optional<WorkspaceFileIndex> index;
    WindowState window;
    // The index lives outside the lambda, so each call sees the result of the one before. The
    // prefs are changed only when the collected intents are applied.
    const auto refresh = [&] {
        PanelIntents intents;
        refresh_workspace_file_index(index, *app, intents);
        apply_panel_intents(*app, window, intents.take());
    };
    refresh();
    ASSERT_TRUE(index);
    // The four entries are libs, libs/x.lua, Core.lua and Demo.toc.
    EXPECT_EQ(index->entries.size(), 4u);
    EXPECT_EQ(app->prefs.explorer_expanded[folder], (std::set<std::string>{"libs"}));

    fs::remove_all(dir / "ws" / "Demo" / "libs");
    refresh();
    EXPECT_EQ(index->entries.size(), 4u);  // same generation: kept
    request_reload(*app, "Test");
    refresh();
    // Only Core.lua and Demo.toc are left. Pruning "libs" empties the remembered set, and the
    // folder's key then goes too instead of staying with an empty set.
    EXPECT_EQ(index->entries.size(), 2u);
    EXPECT_FALSE(app->prefs.explorer_expanded.contains(folder));

    // A path of nothing but spaces counts as no workspace, which drops the index rather than
    // leaving an empty one.
    app->workspace_path = "   ";
    refresh();
    EXPECT_FALSE(index);
}

}  // namespace
}  // namespace skv
