/*
 * Tests the path from a file system event to a source file path waiting in a channel. The filter
 * is tested alone by handing made-up events to forward_workspace_change, while the other tests
 * start a real watcher on a temporary folder and change files below it. Results are read by
 * draining the receiver, which removes what it returns. Real events arrive at their own pace, so
 * those tests poll up to a deadline or pause before they look.
 */
#include "skv/app/loading/workspace_watcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "platform/file_watcher.h"
#include "test_support.h"
#include "ui_wake_looks.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using platform::FileChange;
using test::TempDir;
using test::write_file;

// Stops at the first answer that holds no path, so Empty and Disconnected both end it; a test that
// must tell them apart calls try_take itself.
std::vector<fs::path> drain(ChangedPathsReceiver& receiver) {
    std::vector<fs::path> paths;
    for (;;) {
        ChangedPathsReceiver::Take taken = receiver.try_take();
        auto* path = std::get_if<fs::path>(&taken);
        if (path == nullptr) break;
        paths.push_back(std::move(*path));
    }
    return paths;
}

// Takes paths until `wanted` were all seen or two seconds passed.
std::set<fs::path> wait_for(ChangedPathsReceiver& receiver, const std::set<fs::path>& wanted) {
    std::set<fs::path> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        // The paths gathered so far are kept across polls, because drain takes them out of the
        // channel for good.
        for (const auto& path : drain(receiver)) seen.insert(path);
        bool all = true;
        for (const auto& path : wanted) all = all && seen.count(path) > 0;
        if (all) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On a timeout this returns what did arrive, so the caller's comparison shows which path is
    // missing.
    return seen;
}

TEST(WorkspaceWatcher, FiltersByKindAndExtension) {
    auto channel = std::make_shared<ChangedPathsChannel>();
    ChangedPathsSender sender(channel);
    ChangedPathsReceiver receiver(channel);
    // Extensions match in any letter case and only the last one counts, so Core.lua.bak is out. A
    // bare .lua is out as well: std::filesystem treats a leading dot as part of the name, which
    // leaves no extension.
    const std::vector<std::string> names = {"Core.lua", "Core.LUA", "Frames.Xml", "MyAddon.toc", "notes.md",
                                            "Core.lua.bak", "README", ".lua", "lib.lua"};
    for (const auto& name : names) {
        forward_workspace_change(sender, FileChange{FileChange::Kind::Modify, {fs::path("/w/sub") / name}});
    }
    forward_workspace_change(sender, FileChange{FileChange::Kind::Remove, {"/w/Core.lua"}});
    forward_workspace_change(sender, FileChange{FileChange::Kind::Access, {"/w/Core.lua"}});
    // An error in place of a change must put nothing in the channel.
    forward_workspace_change(sender, unexpected(std::string("overflow")));
    // Paths are filtered one by one within a change, and duplicates pass through: a.lua is
    // expected twice. Merging repeats is left to the reader of the channel.
    forward_workspace_change(sender, FileChange{FileChange::Kind::Modify, {"/w/a.lua", "/w/a.txt", "/w/a.lua"}});
    const std::vector<fs::path> expected = {"/w/sub/Core.lua", "/w/sub/Core.LUA", "/w/sub/Frames.Xml",
                                            "/w/sub/MyAddon.toc", "/w/sub/lib.lua", "/w/a.lua", "/w/a.lua"};
    EXPECT_EQ(drain(receiver), expected);
    EXPECT_TRUE(std::holds_alternative<ChangedPathsReceiver::Empty>(receiver.try_take()));
}

TEST(WorkspaceWatcher, SendsSavedAndRenamedSourceFilesBelowTheFolder) {
    TempDir dir;
    fs::create_directories(dir / "ws" / "sub");
    auto watcher = start_workspace_watcher(dir / "ws");
    ASSERT_TRUE(watcher.has_value()) << watcher.error();

    write_file(dir / "ws" / "sub" / "Core.lua", "x");
    write_file(dir / "ws" / "notes.md", "x");
    write_file(dir / "ws" / "a.txt", "x");
    // Only the new name has a source extension, so the rename must yield b.lua and nothing for
    // a.txt.
    fs::rename(dir / "ws" / "a.txt", dir / "ws" / "b.lua");
    // A folder made later is watched too.
    fs::create_directories(dir / "ws" / "new");
    // Gives the watcher time to take in the new folder before a file is written there.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    write_file(dir / "ws" / "new" / "Late.xml", "x");

    const std::set<fs::path> wanted = {dir / "ws" / "sub" / "Core.lua", dir / "ws" / "b.lua",
                                       dir / "ws" / "new" / "Late.xml"};
    const auto seen = wait_for(watcher->receiver, wanted);
    // Equality also proves that nothing extra came, such as notes.md, among the paths taken up to
    // then.
    EXPECT_EQ(seen, wanted);

    // One save may be reported several times; let the rest arrive first.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    drain(watcher->receiver);
    fs::remove(dir / "ws" / "sub" / "Core.lua");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Deleting a source file is not a save, so no path may follow.
    EXPECT_TRUE(drain(watcher->receiver).empty());
}

// The window sleeps until woken: a save it isn't woken for waits for the
// pointer to move. The wake comes once the path is there to take.
TEST(WorkspaceWatcher, ASaveWakesTheWindowWithItsPathToTake) {
    TempDir dir;
    fs::create_directories(dir / "ws");
    auto watcher = start_workspace_watcher(dir / "ws");
    ASSERT_TRUE(watcher.has_value()) << watcher.error();
    const fs::path saved = dir / "ws" / "Core.lua";
    {
        test::UiWakeLooks looks([&] {
            // Every look empties the channel, so the saved path is found by one look only; other
            // paths taken with it are dropped.
            const std::vector<fs::path> taken = drain(watcher->receiver);
            return std::find(taken.begin(), taken.end(), saved) != taken.end();
        });
        write_file(saved, "x = 1\n");
        EXPECT_TRUE(looks.wait_until_found());
    }
}

TEST(WorkspaceWatcher, AMissingFolderGivesNoWatcher) {
    TempDir dir;
    EXPECT_FALSE(start_workspace_watcher(dir / "missing").has_value());
}

TEST(WorkspaceWatcher, ReleasedWatchDisconnectsTheReceiver) {
    TempDir dir;
    auto watcher = start_workspace_watcher(dir.path());
    ASSERT_TRUE(watcher.has_value());
    watcher->watch.reset();
    // Disconnected instead of Empty lets a reader tell a watch that has ended from a folder where
    // nothing happens.
    EXPECT_TRUE(std::holds_alternative<ChangedPathsReceiver::Disconnected>(watcher->receiver.try_take()));
}

}  // namespace
}  // namespace skv
