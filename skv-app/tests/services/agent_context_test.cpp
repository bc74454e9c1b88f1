/*
 * Checks the text helpers that turn what a user mentions or SKV recorded into text for the agent:
 * mention parsing, file lists, code fences, crash listings, frame descriptions and finding rows.
 * They are called directly on hand-built records, with a temporary folder where files are needed.
 * Many expected strings are compared whole, so a change of wording, rounding or spacing in a
 * helper shows up here.
 */
#include "skv/app/agent/agent_context.h"

#include <gtest/gtest.h>

#include "skv/core/dev_log_category.h"
#include "temp_folder.h"

namespace skv {
namespace {

using skv::testing::TempFolder;

// A mention can't start inside a word, so "me@file:x.lua" gives none, though a bracket before the
// @ is fine. The kind ignores case, and closing punctuation is trimmed: ".!." trims to nothing and
// is dropped. Quotes allow spaces but must be closed, a repeated mention is returned once, and an
// unknown kind doesn't stop the search for later ones.
TEST(AgentContext, ParsesMentions) {
    const std::pair<const char*, std::vector<ContextMention>> cases[] = {
        {"see @file:Core/Main.lua, and (@FRAME:MyFrame).",
         {{MentionKind::File, "Core/Main.lua"}, {MentionKind::Frame, "MyFrame"}}},
        {"mail me@file:x.lua", {}},
        {"@sv:\"My Var\" and @sv:\"My Var\"", {{MentionKind::Sv, "My Var"}}},
        {"@sv:\"open", {}},
        {"@file:", {}},
        {"@file:.!.", {}},
        {"@other:x @file:a.lua", {{MentionKind::File, "a.lua"}}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_mentions(text), expected) << text;
}

// The position is that of the @, and both it and the cursor count characters. In "é é @" the @ is
// character 4 but byte 6, so byte offsets would give the wrong place. A quoted name gets no result
// while it is being typed.
TEST(AgentContext, FindsTheMentionBeingTyped) {
    EXPECT_EQ(mention_at_cursor("see @fr more", 7), (MentionAtCursor{4, "fr"}));
    EXPECT_EQ(mention_at_cursor("é é @", 5), (MentionAtCursor{4, ""}));
    EXPECT_EQ(mention_at_cursor("see @sv:\"a", 10), std::nullopt);
    EXPECT_EQ(mention_at_cursor("see fr", 6), std::nullopt);
}

TEST(AgentContext, ListsWorkspaceFilesFilesFirstWithoutHiddenOnes) {
    TempFolder temp;
    temp.write("b.lua", "");
    temp.write("A.toc", "");
    temp.write("libs/z.lua", "");
    temp.write(".git/config", "");
    temp.write(".hidden.lua", "");
    std::vector<std::string> files;
    // Names starting with a dot are skipped, and a hidden folder takes its contents with it, so
    // .git/config is missing too. Paths are relative to the folder and use forward slashes.
    collect_workspace_files(temp.path(), "", files);
    EXPECT_EQ(files, (std::vector<std::string>{"A.toc", "b.lua", "libs/z.lua"}));
}

TEST(AgentContext, FenceLanguageAndTruncation) {
    EXPECT_EQ(code_fence_language("a/B.LUA"), "lua");
    // A bare name without a dot is taken as the extension itself.
    EXPECT_EQ(code_fence_language("lua"), "lua");
    EXPECT_EQ(code_fence_language("x.toc"), std::nullopt);
    EXPECT_EQ(truncate_chars_with_note("abc", 3), "abc");
    // The é takes two bytes but counts as one character left out.
    EXPECT_EQ(truncate_chars_with_note("abcé", 3), "abc\n… (1 more characters left out)");
}

TEST(AgentContext, CrashListingSkipsOwnAndCFramesAndCutsVariables) {
    lua::CapturedFrame addon;
    addon.index = 1;
    addon.source = "MyAddon/Core.lua";
    addon.line = 12;
    addon.function_name = "OnEvent";
    addon.context = "Error while MyAddon was loading Core.lua";
    // With 23 variables and a cap of 20, the listing ends in "3 more". The two special ones
    // replace entries 0 and 1 so that they fall inside the part that is shown.
    for (int i = 0; i < 23; ++i) addon.locals.push_back({std::string("v").append(std::to_string(i)), "string", "x", false});
    // One character over the 120 a value may have, so the last is replaced by an ellipsis.
    addon.locals[0] = {"long", "string", std::string(121, 'y'), false};
    addon.locals[1] = {"target", "nil", "nil", true};
    lua::CapturedFrame own;
    // A frame from SKV's own bootstrap chunk. It and the [C] frame say nothing about the addon's
    // code and are left out.
    own.source = "[string \"SKV_Bootstrap\"]";
    own.line = 3;
    lua::CapturedFrame c_frame;
    c_frame.source = "[C]";
    c_frame.line = -1;
    const std::string listing = format_crash_locals(std::string("  boom  "), {addon, own, c_frame});
    EXPECT_TRUE(listing.starts_with("```\nboom\n#1 OnEvent MyAddon/Core.lua:12 (Error while MyAddon was loading Core.lua)\n"));
    const std::string long_line = std::string("    local long = ").append(120, 'y').append("… (string)\n");
    EXPECT_NE(listing.find(long_line), std::string::npos);
    EXPECT_NE(listing.find("    local target = nil (nil)  <- the nil that caused it\n"), std::string::npos);
    EXPECT_TRUE(listing.ends_with("    … 3 more\n```"));
    // When no frame is left, the message still comes in its fence, without a trailing blank line.
    EXPECT_EQ(format_crash_locals(std::string("m"), {own, c_frame}), "```\nm\n```");
}

// The error is trimmed before it is fenced. A count of 1 adds nothing, while 3 puts its sentence
// between the opening and the instructions.
TEST(AgentContext, FixErrorPromptSaysHowOftenOnlyWhenRepeated) {
    EXPECT_TRUE(build_fix_error_prompt(" err ", 1).starts_with("Fix this script error from SKV's dev log. Find its cause"));
    EXPECT_TRUE(build_fix_error_prompt(" err ", 1).ends_with("\n\n```\nerr\n```"));
    EXPECT_TRUE(build_fix_error_prompt("err", 3).starts_with("Fix this script error from SKV's dev log. It happened 3 times. Find"));
}

TEST(AgentContext, DescribesAFrameWithEveryLine) {
    FrameRecord record = new_frame_record("MyAddonFrame", FrameType::Button, std::string("UIParent"));
    record.addon = "MyAddon";
    record.source = "MyAddon/Core.lua:12";
    record.shown = false;
    record.strata = FrameStrata::High;
    record.level = 5;
    // Sizes and positions are rounded to whole numbers: 100.4 × 49.6 becomes 100 × 50, and 10.6,
    // 20.2 becomes 11, 20. The scale keeps its fraction.
    record.width = 100.4f;
    record.height = 49.6f;
    record.scale = 0.8f;
    record.anchors = {Anchor{AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 16.0f, -16.0f},
                      Anchor{AnchorPoint::BottomRight, "UIParent", AnchorPoint::Center, 0.0f, 0.0f}};
    record.events = {"PLAYER_LOGIN", "ADDON_LOADED"};
    record.scripts = {"OnClick"};
    record.text = "Hello";
    std::vector<std::string> children;
    // One child more than the 12 that are named, which gives "and 1 more". The bare frame below
    // has exactly 12 and gets no such ending.
    for (int i = 1; i <= 13; ++i) children.push_back(std::string("Child").append(std::to_string(i)));
    EXPECT_EQ(describe_frame_for_agent(record, ScreenRect{10.6f, 20.2f, 80.3f, 39.7f}, std::string("file Interface\\X"),
                                       children),
              "About the frame MyAddonFrame in SKV's game UI (SKV's id for it: its global name when it has one, else "
              "<parent>.<Type><n>):\n"
              "- Button in UIParent, created by MyAddon at MyAddon/Core.lua:12\n"
              "- hidden, HIGH strata, level 5, 100 × 50 at scale 0.8\n"
              "- anchors: TOPLEFT -> UIParent:TOPLEFT (16, -16); BOTTOMRIGHT -> UIParent:CENTER (0, 0)\n"
              "- on screen at 11, 20, 80 × 40\n"
              "- events: PLAYER_LOGIN, ADDON_LOADED\n"
              "- scripts: OnClick\n"
              "- text: \"Hello\"\n"
              "- texture: file Interface\\X\n"
              "- children: Child1, Child2, Child3, Child4, Child5, Child6, Child7, Child8, Child9, Child10, Child11, "
              "Child12 and 1 more\n\n");
}

TEST(AgentContext, DescribesABareFrameWithoutItsOptionalLines) {
    const FrameRecord record = new_frame_record("UIParent.Frame1", FrameType::Frame, std::nullopt);
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back(std::string("C").append(std::to_string(i)));
    // These lines appear even for a frame with nothing set, using the defaults of
    // new_frame_record. Creator, events, scripts, text, texture and children are dropped when
    // empty, but the closing blank line stays to separate the description from what follows it.
    const std::string head =
        "About the frame UIParent.Frame1 in SKV's game UI (SKV's id for it: its global name when it has one, else "
        "<parent>.<Type><n>):\n"
        "- Frame\n"
        "- shown, MEDIUM strata, level 1, 0 × 0 at scale 1\n"
        "- no anchors\n"
        "- not on screen\n";
    EXPECT_EQ(describe_frame_for_agent(record, std::nullopt, std::nullopt, {}), head + "\n");
    EXPECT_EQ(describe_frame_for_agent(record, std::nullopt, std::nullopt, twelve),
              head + "- children: C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12\n\n");
    // A position just left of the screen's edge rounds to 0, without a sign.
    EXPECT_NE(describe_frame_for_agent(record, ScreenRect{-0.3f, 2.0f, 1.0f, 1.0f}, std::nullopt, {})
                  .find("- on screen at 0, 2, 1 × 1\n"),
              std::string::npos);
}

// The mark in brackets after the location is what makes the finding "deliberate_global". It is cut
// off together with the space and tab before it, leaving "a.lua:3".
TEST(AgentContext, GlobalFindingRowsDropTheDeliberateMarkAndStopAtTheLimit) {
    const std::vector<ConflictRecord> findings = {
        {"_G[\"X\"]", std::nullopt, "A", {"B"},
         ConflictFinding{ConflictFinding::GlobalPollution{"a.lua:3 \t(set through _G: a global on purpose)"}}},
        {"_G[\"Y\"]", std::nullopt, "A", {}, ConflictFinding{ConflictFinding::GlobalPollution{"a.lua:4"}}},
    };
    JsonArray rows;
    rows.emplace_back("earlier row");
    // The limit counts rows added by this call, not the array's size: one row is already there, a
    // limit of 1 still adds one, and the second finding is left out.
    serialize_global_finding(findings, 1, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], JsonValue("earlier row"));
    JsonObject expected;
    expected.set("finding", "deliberate_global");
    expected.set("location", "a.lua:3");
    // A finding without a minor version keeps the key with a null value, so the rows have the same
    // keys.
    expected.set("minor_version", JsonValue());
    expected.set("shadowed", JsonValue(JsonArray{JsonValue("B")}));
    expected.set("symbol", "_G[\"X\"]");
    expected.set("winner", "A");
    EXPECT_EQ(rows[1], JsonValue(std::move(expected)));
    // A limit of 0 leaves the array untouched.
    serialize_global_finding(findings, 0, rows);
    EXPECT_EQ(rows.size(), 2u);
}

}  // namespace
}  // namespace skv
