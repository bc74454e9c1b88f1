// The review of an agent's edits: the diff's hunks, counts and cap, the
// first changed line that Open shows, and Undo with what it must never do
// (overwrite later changes unasked, delete a file it couldn't read).

#include "skv/app/agent/agent_edit_review.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "headless_gui.h"
#include "side_tabs/agent_tab/agent_edit_rows.h"
#include "side_tabs/agent_tab/agent_message_panel.h"
#include "skv/app/agent/agent_prompts.h"
#include "skv/app/agent/copy_check.h"
#include "temp_folder.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using agent_panel::EditAction;
using skv::testing::TempFolder;

std::string numbered_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

std::string with_changed_lines(std::string text, std::initializer_list<int> lines) {
    for (int line : lines) {
        const std::string old = "line " + std::to_string(line) + "\n";
        text.replace(text.find(old), old.size(), "changed " + std::to_string(line) + "\n");
    }
    return text;
}

std::vector<DiffLine> hunks_of(const EditDiff& diff) {
    std::vector<DiffLine> hunks;
    for (const DiffLine& line : diff.lines)
        if (line.kind == DiffLine::Kind::Hunk) hunks.push_back(line);
    return hunks;
}

TEST(AgentEditReview, HunksKeepTwoLinesOfContextAndJoinChangesUpToFourLinesApart) {
    const std::string earlier = numbered_lines(100);
    const EditDiff one = diff_texts(earlier, with_changed_lines(earlier, {40}));
    ASSERT_FALSE(one.lines.empty());
    EXPECT_EQ(one.lines[0], (DiffLine{DiffLine::Kind::Hunk, {}, 38, 38}));
    EXPECT_EQ(agent_panel::diff_line_text(one.lines[0]), "@@ 38 → 38");
    EXPECT_EQ(one.inserted, 1u);
    EXPECT_EQ(one.deleted, 1u);
    EXPECT_EQ(one.lines.size(), 1u + 2 + 2 + 2);

    const struct {
        int second;
        std::size_t hunks;
    } cases[] = {{45, 1}, {46, 2}};  // 4 and 5 unchanged lines between
    for (const auto& c : cases)
        EXPECT_EQ(hunks_of(diff_texts(earlier, with_changed_lines(earlier, {40, c.second}))).size(), c.hunks)
            << c.second;
}

TEST(AgentEditReview, KeepsFourHundredDiffLinesAndCountsTheRest) {
    std::string earlier;
    std::string current;
    for (int i = 0; i < 1000; ++i) {
        earlier += "old " + std::to_string(i) + "\n";
        current += "new " + std::to_string(i) + "\n";
    }
    const EditDiff diff = diff_texts(earlier, current);
    EXPECT_EQ(diff.lines.size(), kDiffLinesKept);
    EXPECT_EQ(diff.inserted, 1000u);
    EXPECT_EQ(diff.deleted, 1000u);
    EXPECT_EQ(diff.omitted, 1u + 2000u - 400u);
}

TEST(AgentEditReview, LinesLoseCarriageReturnsAndBadBytesReadAsReplacement) {
    const EditDiff diff = diff_texts("a\r\nb\r\n", "a\r\nb\xFF\r\n");
    const std::vector<DiffLine> expected = {{DiffLine::Kind::Hunk, {}, 1, 1},
                                            {DiffLine::Kind::Context, "a"},
                                            {DiffLine::Kind::Removed, "b"},
                                            {DiffLine::Kind::Added, "b\xEF\xBF\xBD"}};
    EXPECT_EQ(diff.lines, expected);
    EXPECT_TRUE(diff_texts("same\n", "same\n").lines.empty());
}

TEST(AgentEditReview, DiffPastItsTimeLimitReplacesEverythingBetweenTheCommonEnds) {
    // The smallest diff moves "b" to the end; without the time to find it
    // the lines between the common first and last ones are replaced.
    const std::string earlier = "a\nb\nc\nd\ne\n";
    const std::string current = "a\nc\nd\nb\ne\n";
    const EditDiff minimal = diff_texts(earlier, current);
    EXPECT_EQ(minimal.inserted, 1u);
    EXPECT_EQ(minimal.deleted, 1u);
    const EditDiff rough = diff_texts(earlier, current, std::chrono::milliseconds(0));
    const std::vector<DiffLine> expected = {
        {DiffLine::Kind::Hunk, {}, 1, 1},     {DiffLine::Kind::Context, "a"}, {DiffLine::Kind::Removed, "b"},
        {DiffLine::Kind::Removed, "c"},       {DiffLine::Kind::Removed, "d"}, {DiffLine::Kind::Added, "c"},
        {DiffLine::Kind::Added, "d"},         {DiffLine::Kind::Added, "b"},   {DiffLine::Kind::Context, "e"}};
    EXPECT_EQ(rough.lines, expected);
    EXPECT_EQ(rough.inserted, 3u);
    EXPECT_EQ(rough.deleted, 3u);
}

TEST(AgentEditReview, DiffIsCachedByStampAndOpenFindsTheFirstChangedLine) {
    TempFolder temp;
    const std::string earlier = numbered_lines(100);
    const fs::path file = temp.write("Foo.lua", with_changed_lines(earlier, {40}));
    const AgentEdit edit{file, earlier};
    EditDiffCache cache;
    EXPECT_EQ(first_changed_line(diff_agent_edit(edit, cache)), 40u);
    // Back to the earlier text by hand: another size, so a new diff.
    temp.write("Foo.lua", earlier);
    EXPECT_TRUE(diff_agent_edit(edit, cache).lines.empty());
    EXPECT_EQ(first_changed_line(diff_agent_edit(edit, cache)), std::nullopt);
}

struct UndoFixture : ::testing::Test {
    TempFolder temp;
    AgentState state = new_agent_state("");
    fs::path addon = temp.path() / "Addon";

    UndoFixture() {
        fs::create_directories(addon);
        state.session_folder = addon;
    }
};

TEST_F(UndoFixture, UndoPutsBackTheExactBytesAndTellsTheNextMessage) {
    const std::string earlier("caf\xE9\0\xFF\n", 7);
    const fs::path file = temp.write("Addon/Foo.lua", earlier);
    track_agent_edit(state, file);
    ASSERT_TRUE(write_agent_file(state, file, "new text\n").has_value());
    ASSERT_TRUE(undo_edit_with_notice(state, 0).has_value());
    EXPECT_EQ(skv::testing::read_file(file), earlier);
    EXPECT_TRUE(state.edits.empty());
    EXPECT_EQ(state.undone_files, (std::vector<std::string>{"Foo.lua"}));
}

TEST_F(UndoFixture, UndoOfACreatedFileDeletesItAndAGoneFileIsNoError) {
    const fs::path file = addon / "New.lua";
    ASSERT_TRUE(write_agent_file(state, file, "made\n").has_value());
    state.edits.push_back(state.edits.front());
    ASSERT_TRUE(undo_edit_with_notice(state, 0).has_value());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(undo_edit_with_notice(state, 0).has_value());
}

TEST_F(UndoFixture, AFileThatCouldNotBeReadBeforeIsNeverDeleted) {
    // A folder where a file was expected: it exists, but reading it fails.
    const fs::path odd = addon / "Odd.lua";
    fs::create_directories(odd);
    track_agent_edit(state, odd);
    ASSERT_EQ(state.edits.size(), 1u);
    EXPECT_TRUE(state.edits[0].unreadable_before);
    const auto undone = undo_edit_with_notice(state, 0);
    ASSERT_FALSE(undone.has_value());
    EXPECT_NE(undone.error().find("nothing to put back"), std::string::npos);
    EXPECT_TRUE(fs::exists(odd));
    EXPECT_EQ(state.edits.size(), 1u);
}

TEST_F(UndoFixture, UndoAsksFirstWhenTheFileChangedAfterTheAgentsWrite) {
    const fs::path file = temp.write("Addon/Foo.lua", "before\n");
    ASSERT_TRUE(write_agent_file(state, file, "agent\n").has_value());
    agent_panel::MessagePanelState panel;
    const EditAction undo{EditAction::Kind::Undo, 0, file};
    EXPECT_EQ(agent_panel::review_edit_action(panel, state, undo), undo);

    temp.write("Addon/Foo.lua", "agent\nand the developer\n");
    EXPECT_TRUE(edit_changed_since_agent(state.edits[0]));
    EXPECT_EQ(agent_panel::review_edit_action(panel, state, undo), std::nullopt);
    EXPECT_EQ(panel.asking_undo, file);
    EXPECT_EQ(agent_panel::review_edit_action(panel, state, EditAction{EditAction::Kind::UndoAnyway, 0, file}), undo);
    EXPECT_EQ(panel.asking_undo, std::nullopt);

    // The end of a turn takes the file as the agent leaves it.
    note_agent_edits_written(state);
    EXPECT_FALSE(edit_changed_since_agent(state.edits[0]));
}

TEST_F(UndoFixture, EditRowWarnsOfLinesCopiedFromBlizzardsCode) {
    const std::string blizzard =
        "local frame = CreateFrame('Frame', nil, UIParent)\n"
        "frame:SetPoint('CENTER', UIParent, 'CENTER')\n"
        "frame:RegisterEvent('PLAYER_ENTERING_WORLD')\n"
        "frame:SetScript('OnEvent', BlizzardOnEvent)\n";
    const fs::path file = temp.write("Addon/Foo.lua", "-- mine\n");
    ASSERT_TRUE(write_agent_file(state, file, "-- mine\n" + blizzard).has_value());

    test::HeadlessGui gui;
    agent_panel::MessagePanelState panel;
    const auto drawn = [&] {
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({4000, 600});
        ImGui::Begin("edits");
        ImGui::LogToBuffer();
        agent_panel::edits_under_review(state, std::nullopt, std::nullopt, panel.diffs, panel.copy_checks, "Claude");
        std::string text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        test::HeadlessGui::end_frame();
        return text;
    };
    const std::string warning =
        "4 added lines look copied from Blizzard's UI code (blizzard_thing/thing.lua). It's Blizzard's code";
    // No row while the index is still being built.
    EXPECT_EQ(drawn().find(warning), std::string::npos);
    state.copy_index_worker.index = std::make_shared<const CopyIndex>(
        index_interface_lines({{"Interface\\AddOns\\Blizzard_Thing\\Thing.lua", blizzard}}));
    state.copy_index_worker.generation = 1;
    EXPECT_NE(drawn().find(warning), std::string::npos) << drawn();
}

TEST_F(UndoFixture, ToggleDiffOpensOneDiffAtATime) {
    agent_panel::MessagePanelState panel;
    const fs::path a = addon / "A.lua";
    const fs::path b = addon / "B.lua";
    const auto toggle = [&](const fs::path& path) {
        EXPECT_EQ(agent_panel::review_edit_action(panel, state, EditAction{EditAction::Kind::ToggleDiff, 0, path}),
                  std::nullopt);
    };
    toggle(a);
    EXPECT_EQ(panel.expanded_edit, a);
    toggle(b);
    EXPECT_EQ(panel.expanded_edit, b);
    toggle(b);
    EXPECT_EQ(panel.expanded_edit, std::nullopt);
}

}  // namespace
}  // namespace skv
