/*
 * These tests check the built-in frames and the bare store used after a reset. A store is built,
 * then passed through layout, drawing order or the child list, and the results are compared with
 * fixed positions and names. This pins down how the steps treat hidden frames: layout and drawing
 * take the set of names they are given, while the child list filters by itself.
 */
#include "skv/frame_engine/standard_ui.h"

#include <gtest/gtest.h>

#include "skv/frame_engine/anchor_layout.h"
#include "skv/frame_engine/draw_list.h"

namespace skv {
namespace {

using Names = std::set<std::string, std::less<>>;

// The set sorts its names, and the first test compares builtin_frames with it element by element,
// so that list must be in the same byte order. GroupLootFrame1 is included although it starts
// hidden.
const Names kAllSix = {"ChatFrame1", "GroupLootFrame1", "MinimapCluster", "PlayerFrame", "TargetFrame", "UIParent"};

TEST(StandardUiTest, BootstrapStoreLaysOutTheStandardFrames) {
    const FrameLayoutDag store = bootstrap_standard_ui();
    EXPECT_EQ(store.selected, "UIParent");
    EXPECT_EQ(store.builtin_frames, (std::vector<std::string>(kAllSix.begin(), kAllSix.end())));

    // No font store is passed; the sizes expected below are those of plain frames.
    const LayoutResult result = layout_frames(store, 1920, 1080, nullptr, kAllSix);
    EXPECT_TRUE(result.errors.empty());
    // Rectangles are measured from the top left with y downward, while anchor offsets count y
    // upward: PlayerFrame's offset of -16 becomes top 16. TargetFrame starts at 16 + 210 + 16 =
    // 242. MinimapCluster ends at 1764 + 140 = 1904, 16 short of the right edge, and ChatFrame1
    // ends at 899 + 165 = 1064, 16 above the bottom.
    const std::pair<const char*, ScreenRect> expected[] = {
        {"PlayerFrame", {16, 16, 210, 92}},        {"TargetFrame", {242, 16, 224, 92}},
        {"MinimapCluster", {1764, 16, 140, 140}},  {"GroupLootFrame1", {830, 724, 260, 136}},
        {"ChatFrame1", {16, 899, 440, 165}},       {"UIParent", {0, 0, 1920, 1080}},
    };
    for (const auto& [name, rect] : expected) {
        const LayoutRect& got = result.rects.at(name);
        EXPECT_FLOAT_EQ(got.left, rect.left) << name;
        EXPECT_FLOAT_EQ(got.top, rect.top) << name;
        EXPECT_FLOAT_EQ(got.width, rect.width) << name;
        EXPECT_FLOAT_EQ(got.height, rect.height) << name;
    }
    // TargetFrame's LEFT sits on PlayerFrame's RIGHT plus 16.
    EXPECT_FLOAT_EQ(result.rects.at("TargetFrame").target_x, 226);

    EXPECT_EQ(format_anchor(store.find("PlayerFrame")->anchors.at(0)), "TOPLEFT -> UIParent:TOPLEFT (16, -16)");
    EXPECT_TRUE(layout_all_frames(store).has_value());
}

TEST(StandardUiTest, RecordsCarryTheirEventsScriptsAndSources) {
    const FrameLayoutDag store = bootstrap_standard_ui();
    const FrameRecord& chat = *store.find("ChatFrame1");
    EXPECT_EQ(chat.frame_type, FrameType::ScrollingMessageFrame);
    EXPECT_EQ(chat.events,
              (std::vector<std::string>{"CHAT_MSG_SAY", "CHAT_MSG_GUILD", "CHAT_MSG_WHISPER", "CHAT_MSG_LOOT"}));
    EXPECT_EQ(chat.scripts, (std::vector<std::string>{"OnEvent", "OnHyperlinkClick"}));
    EXPECT_EQ(chat.source, "Blizzard_ChatFrame/ChatFrame.xml:45");
    EXPECT_EQ(chat.parent, "UIParent");
    const FrameRecord& root = *store.find("UIParent");
    // The root has no parent, where the frames below it name UIParent as theirs.
    EXPECT_FALSE(root.parent.has_value());
    // Without the game's UI no file makes the root: the engine does.
    EXPECT_EQ(root.source, "Engine");
    EXPECT_EQ(root.strata, FrameStrata::World);
    EXPECT_EQ(root.level, 0u);
    EXPECT_FALSE(store.find("GroupLootFrame1")->shown);
}

TEST(StandardUiTest, DrawOrderGoesByStrataThenLevel) {
    const FrameLayoutDag store = bootstrap_standard_ui();
    std::vector<std::string> order;
    // The draw list does not look at the shown flag: GroupLootFrame1 is hidden but drawn because
    // its name was passed in, so callers must filter first. UIParent is passed in as well, yet
    // does not appear in the result.
    for (const FrameRecord* record : build_draw_list(store, kAllSix)) order.push_back(record->name);
    EXPECT_EQ(order, (std::vector<std::string>{"MinimapCluster", "ChatFrame1", "PlayerFrame", "TargetFrame",
                                               "GroupLootFrame1"}));
}

TEST(StandardUiTest, ChildrenOfUIParentLeaveOutTheHiddenLootFrame) {
    const FrameLayoutDag store = bootstrap_standard_ui();
    std::vector<std::string> children;
    // Unlike the draw list, frame_children leaves out the hidden loot frame without being given a
    // set.
    for (const FrameRecord* record : frame_children(store, "UIParent")) children.push_back(record->name);
    EXPECT_EQ(children, (std::vector<std::string>{"ChatFrame1", "MinimapCluster", "PlayerFrame", "TargetFrame"}));
}

TEST(StandardUiTest, ResetStoreKeepsOnlyABareUIParent) {
    FrameLayoutDag store = reset_standard_ui_frames();
    EXPECT_EQ(store.selected, "UIParent");
    // The list of built-in names has to shrink together with the records, or it would name frames
    // that are gone.
    EXPECT_EQ(store.builtin_frames, std::vector<std::string>{"UIParent"});
    ASSERT_EQ(store.frames().size(), 1u);
    const FrameRecord& root = *store.find("UIParent");
    EXPECT_TRUE(root.events.empty());
    EXPECT_TRUE(root.scripts.empty());
    EXPECT_EQ(root.source, "Engine");

    FrameRecord addon_frame = new_frame_record("MyFrame", FrameType::Frame, "UIParent");
    // PlayerFrame exists in the bootstrap store but not after a reset, so this anchor has no
    // target. Layout still returns normally and reports the missing frame as one entry in its
    // errors.
    addon_frame.anchors.push_back(Anchor{AnchorPoint::Left, "PlayerFrame", AnchorPoint::Right, 0, 0});
    store.upsert(addon_frame);
    const LayoutResult result = layout_frames(store, 1920, 1080, nullptr, {"MyFrame"});
    // Stops the test unless there is exactly one error, since the next line reads the first entry.
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].text(), "Referenced anchor parent frame 'PlayerFrame' does not exist");
}

}  // namespace
}  // namespace skv
