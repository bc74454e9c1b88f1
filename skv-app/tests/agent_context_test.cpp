/*
 * Checks the text helpers that build an agent's context: finding mentions, listing workspace
 * files, choosing fences, cutting long text, and wording crash listings and fix prompts. Each test
 * feeds literal input to free functions and compares the exact result or its fixed parts. Only the
 * file listing goes through a folder on disk, and no test relies on another's state.
 */
#include "skv/app/agent_context.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace skv {
namespace {

using skv::testing::TempFolder;

// The kind matches in any case, punctuation after a bare name is dropped, and a repeat is listed
// once. An @ inside a word, an unknown kind, an unclosed quote and a name of nothing but
// punctuation give no mention.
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

TEST(AgentContext, FindsTheMentionBeingTyped) {
    EXPECT_EQ(mention_at_cursor("see @fr more", 7), (MentionAtCursor{4, "fr"}));
    // Positions count characters, not bytes: the @ is character 4 here, though each é takes two
    // bytes in UTF-8 and would put it at byte 6.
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
    collect_workspace_files(temp.path(), "", files);
    // The files were written in another order, so the listing has to sort; both dot entries are
    // left out, the folder with its content.
    EXPECT_EQ(files, (std::vector<std::string>{"A.toc", "b.lua", "libs/z.lua"}));
}

TEST(AgentContext, FenceLanguageAndTruncation) {
    EXPECT_EQ(code_fence_language("a/B.LUA"), "lua");
    // A bare name without a dot counts as its own extension.
    EXPECT_EQ(code_fence_language("lua"), "lua");
    EXPECT_EQ(code_fence_language("x.toc"), std::nullopt);
    EXPECT_EQ(truncate_chars_with_note("abc", 3), "abc");
    // One character is left out, not two, although é takes two bytes.
    EXPECT_EQ(truncate_chars_with_note("abcé", 3), "abc\n… (1 more characters left out)");
}

TEST(AgentContext, CrashListingSkipsOwnAndCFramesAndCutsVariables) {
    lua::CapturedFrame addon;
    addon.index = 1;
    addon.source = "MyAddon/Core.lua";
    addon.line = 12;
    addon.function_name = "OnEvent";
    addon.context = "Error while MyAddon was loading Core.lua";
    // 23 variables against a listing of 20 leave the "3 more" expected at the end; the next two
    // lines replace entries and keep the count.
    for (int i = 0; i < 23; ++i) addon.locals.push_back({std::string("v").append(std::to_string(i)), "string", "x", false});
    // One character over the 120 that are shown, so the cut and its ellipsis appear.
    addon.locals[0] = {"long", "string", std::string(121, 'y'), false};
    addon.locals[1] = {"target", "nil", "nil", true};
    lua::CapturedFrame own;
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
    // When all frames are skipped, only the fenced message remains.
    EXPECT_EQ(format_crash_locals(std::string("m"), {own, c_frame}), "```\nm\n```");
}

TEST(AgentContext, FixErrorPromptSaysHowOftenOnlyWhenRepeated) {
    EXPECT_TRUE(build_fix_error_prompt(" err ", 1).starts_with("Fix this script error from SKV's dev log. Find its cause"));
    EXPECT_TRUE(build_fix_error_prompt(" err ", 1).ends_with("\n\n```\nerr\n```"));
    // The count adds its sentence before "Find"; with a count of 1 that sentence is absent.
    EXPECT_TRUE(build_fix_error_prompt("err", 3).starts_with("Fix this script error from SKV's dev log. It happened 3 times. Find"));
}

}  // namespace
}  // namespace skv
