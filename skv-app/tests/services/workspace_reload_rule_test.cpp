/*
 * Checks how queued changed paths become at most one reload request. Each test opens a channel,
 * queues paths through its sender, then lets take_workspace_changes empty the receiver against a
 * list of own saves, and compares the changed paths and the reload reason it returns. The current
 * time is an argument, so a save is aged by passing a later time point instead of sleeping.
 */
#include "skv/app/loading/workspace_reload_rule.h"

#include <gtest/gtest.h>

#include <memory>

#include "skv/app/loading/workspace_watcher.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Channel {
    // Must stay the first member: members are initialized in declaration order, and both ends are
    // built from this pointer.
    std::shared_ptr<ChangedPathsChannel> shared = std::make_shared<ChangedPathsChannel>();
    ChangedPathsSender sender{shared};
    ChangedPathsReceiver receiver{shared};
};

TEST(WorkspaceReloadRule, AsksForOneReloadNamedAfterTheFirstChangedFile) {
    struct Case {
        std::vector<fs::path> saved;
        bool auto_watch;
        std::vector<fs::path> changed;
        std::optional<std::string> reason;
    };
    const fs::path dir = "/w/Demo";
    // Core.lua is queued twice in the first case but reported once, at its first position. With
    // auto_watch off the change is still reported, just without a reason.
    const Case cases[] = {
        {{dir / "Core.lua", dir / "UI.xml", dir / "Core.lua", dir / "Demo.toc"},
         true,
         {dir / "Core.lua", dir / "UI.xml", dir / "Demo.toc"},
         "Watcher detected save in Core.lua"},
#ifndef _WIN32
        // A name that isn't UTF-8, which only POSIX file systems hold.
        {{dir / "\xFF\xFE.lua"}, true, {dir / "\xFF\xFE.lua"}, "Watcher detected save in file.lua"},
#endif
        {{dir / "Core.lua", dir / "Core.lua"}, false, {dir / "Core.lua"}, std::nullopt},
        {{}, true, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        Channel channel;
        for (const fs::path& path : c.saved) channel.sender.send(path);
        std::vector<OwnSave> own;
        const WorkspaceChanges changes = take_workspace_changes(channel.receiver, own, c.auto_watch, Clock::now());
        EXPECT_EQ(changes.changed, c.changed);
        EXPECT_EQ(changes.reload_reason, c.reason);
        // The queue must be drained even when no reload is asked for, or these paths would turn up
        // in the next call.
        EXPECT_TRUE(std::holds_alternative<ChangedPathsReceiver::Empty>(channel.receiver.try_take()));
    }
}

TEST(WorkspaceReloadRule, CodeViewsOwnRecentSaveIsNoChangeUntilForgotten) {
    const fs::path file = "/w/Demo/Core.lua";
    const Clock::time_point now = Clock::now();
    // The second save is four seconds old, so the first call drops it from the list and leaves one
    // entry.
    std::vector<OwnSave> own = {{file, now - std::chrono::seconds(1)}, {"/w/old.lua", now - std::chrono::seconds(4)}};
    Channel channel;
    channel.sender.send(file);
    channel.sender.send("/w/Demo/UI.xml");
    WorkspaceChanges changes = take_workspace_changes(channel.receiver, own, true, now);
    EXPECT_EQ(changes.changed, std::vector<fs::path>{"/w/Demo/UI.xml"});
    EXPECT_EQ(changes.reload_reason, "Watcher detected save in UI.xml");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].path, file);

    // Matching a path doesn't use up the remembered save, so a second report of it is ignored as
    // well.
    channel.sender.send(file);
    changes = take_workspace_changes(channel.receiver, own, true, now);
    EXPECT_TRUE(changes.changed.empty());
    EXPECT_FALSE(changes.reload_reason);

    // An age of two whole seconds is still remembered; three is past it.
    channel.sender.send(file);
    // The save was made at now - 1 s, so its age here is 2.9 s, which counts as two whole seconds.
    changes = take_workspace_changes(channel.receiver, own, true, now + std::chrono::milliseconds(1900));
    EXPECT_TRUE(changes.changed.empty());
    channel.sender.send(file);
    // At exactly 3 s the entry is forgotten and the same path counts as a real change.
    changes = take_workspace_changes(channel.receiver, own, true, now + std::chrono::seconds(2));
    EXPECT_EQ(changes.changed, std::vector<fs::path>{file});
    EXPECT_EQ(changes.reload_reason, "Watcher detected save in Core.lua");
    EXPECT_TRUE(own.empty());
}

TEST(WorkspaceReloadRule, OwnSaveIsNoChangeWhileAutoWatchIsOff) {
    const fs::path file = "/w/Demo/Core.lua";
    std::vector<OwnSave> own = {{file, Clock::now()}};
    Channel channel;
    channel.sender.send(file);
    const WorkspaceChanges changes = take_workspace_changes(channel.receiver, own, false, Clock::now());
    // The changed list has to be empty too, not only the reason: own saves are left out whatever
    // auto-watch says.
    EXPECT_TRUE(changes.changed.empty());
    EXPECT_FALSE(changes.reload_reason);
}

}  // namespace
}  // namespace skv
