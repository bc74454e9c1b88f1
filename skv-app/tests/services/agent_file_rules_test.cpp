/*
 * Checks which file changes SKV lets the agent's tools make. check_agent_file_access takes a
 * folder, a tool name and the tool's JSON input, and returns either the resolved path or the
 * refusal as text. check_tool_request applies it to a session, adds the unsaved-files rule and
 * reports refusals to the log lines and the transcript. The refusals are compared word for word
 * because the agent reads them.
 */
#include "skv/app/agent/agent_file_rules.h"

#include <gtest/gtest.h>

#include "skv/app/agent/agent.h"
#include "temp_folder.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using skv::testing::TempFolder;

// Builds a tool's input with one path key. The path is a JsonValue so that a test can choose its
// type, and NotebookEdit needs the other key.
JsonValue file_input(JsonValue path, const char* key = "file_path") {
    JsonObject input;
    input.set(key, std::move(path));
    return input;
}

TEST(AgentFileRules, RefusesEverythingOutsideTheAddonFolder) {
    TempFolder temp;
    const fs::path addon = temp.path() / "Addon";
    // The second path below goes through "sub/x", where x doesn't exist: x, sub and Addon are each
    // undone by one "..", which ends beside the addon. Counting on each folder to exist would miss
    // it.
    fs::create_directories(addon / "sub");
    temp.write("Outside.lua", "x");
    const std::string folder = addon.string();
    const std::string outside_refusal = "SKV's Agent panel only edits files in the addon's folder (" + folder + "); ";
    const std::pair<std::string, std::string> refused[] = {
        {"../Outside.lua", outside_refusal + "../Outside.lua isn't in it."},
        {"sub/x/../../../Outside.lua", outside_refusal + "sub/x/../../../Outside.lua isn't in it."},
        {(temp.path() / "Outside.lua").string(), outside_refusal + (temp.path() / "Outside.lua").string() + " isn't in it."},
        {folder, outside_refusal + folder + " isn't in it."},
        {".GIT/config", "SKV's Agent panel doesn't change .GIT: it holds Claude Code's or git's settings, which can run "
                        "commands. Tell the user what to change there instead."},
        {"sub/.Claude/settings.json", "SKV's Agent panel doesn't change .Claude: it holds Claude Code's or git's "
                                      "settings, which can run commands. Tell the user what to change there instead."},
        {".mcp.json", "SKV's Agent panel doesn't change .mcp.json: it holds Claude Code's or git's settings, which can "
                      "run commands. Tell the user what to change there instead."},
    };
    // The folder itself is refused as well, since a file must lie below it. Settings names are
    // matched without regard to case and at any depth, and the refusal repeats the spelling that
    // was given.
    for (const auto& [file, refusal] : refused) {
        auto result = check_agent_file_access(addon, "Write", file_input(JsonValue(file)));
        ASSERT_FALSE(result.has_value()) << file;
        EXPECT_EQ(result.error(), refusal);
    }
}

TEST(AgentFileRules, ResolvesPathsInsideTheFolder) {
    TempFolder temp;
    const fs::path addon = temp.path() / "Addon";
    fs::create_directories(addon);
    // The result is built on the canonical folder, which can differ from the temporary path when
    // that leads through a link. The parents new/deeper don't exist yet, and a path to a file
    // still to be created must resolve all the same.
    const fs::path canonical = fs::canonical(addon);
    auto deep = check_agent_file_access(addon, "Edit", file_input(JsonValue("./new/deeper/File.lua")));
    ASSERT_TRUE(deep.has_value()) << deep.error();
    EXPECT_EQ(*deep, canonical / "new" / "deeper" / "File.lua");
    auto notebook = check_agent_file_access(addon, "NotebookEdit", file_input(JsonValue("n.ipynb"), "notebook_path"));
    EXPECT_TRUE(notebook.has_value());
}

TEST(AgentFileRules, RefusesALinkThatLeadsOutOfTheFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "A folder link needs a privilege that Wine and most Windows accounts lack.";
#endif
    TempFolder temp;
    const fs::path addon = temp.path() / "Addon";
    fs::create_directories(addon);
    fs::create_directories(temp.path() / "elsewhere");
    // The path's text stays inside the folder, so comparing names alone would let it pass; the
    // link has to be followed first.
    fs::create_directory_symlink(temp.path() / "elsewhere", addon / "link");
    EXPECT_FALSE(check_agent_file_access(addon, "Write", file_input(JsonValue("link/x.lua"))).has_value());
}

TEST(AgentFileRules, RefusesOtherToolsAndUnclearFiles) {
    TempFolder temp;
    auto tool = check_agent_file_access(temp.path(), "Bash", file_input(JsonValue("a")));
    EXPECT_EQ(tool.error(), "SKV's Agent panel doesn't allow Bash.");
    JsonObject both;
    // A file_path of the wrong type isn't skipped in favour of the valid notebook_path: with both
    // keys present the target is unclear, and the call is refused.
    both.set("file_path", 3);
    both.set("notebook_path", "n.ipynb");
    auto number = check_agent_file_access(temp.path(), "Edit", JsonValue(both));
    EXPECT_EQ(number.error(), "SKV couldn't tell which file Edit changes.");
    auto missing = check_agent_file_access(temp.path() / "gone", "Edit", file_input(JsonValue("a")));
    EXPECT_TRUE(missing.error().starts_with("SKV couldn't read the addon's folder: "));
}

TEST(AgentFileRules, CheckToolRequestLogsRefusalsAndUnsavedFiles) {
    TempFolder temp;
    AgentState state = new_agent_state("");
    std::vector<std::string> lines;
    // Without a session folder there is nothing to check the path against, so the request is
    // refused before any file rule, and this refusal is logged too.
    auto none = check_tool_request(state, "Edit", file_input(JsonValue("a")), lines);
    EXPECT_EQ(none.error(), "SKV has no workspace for this session.");

    // Canonical, because the unsaved entry has to equal the path that the check resolves from
    // "sub/Foo.lua".
    const fs::path addon = fs::canonical(temp.path());
    state.session_folder = addon;
    state.unsaved_files.push_back(addon / "sub" / "Foo.lua");
    auto unsaved = check_tool_request(state, "Write", file_input(JsonValue("sub/Foo.lua")), lines);
    EXPECT_EQ(unsaved.error(),
              "The user has unsaved changes to sub/Foo.lua in SKV's code view, so SKV didn't let Write change it. Ask "
              "them to save or discard those changes (the unsaved_files tool shows them), then try again.");
    // One line for each of the two refusals. The log names Claude Code, while the transcript entry
    // names just the tool.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Refused Claude Code's Write: " + unsaved.error());
    EXPECT_EQ(state.transcript.back().text, "Refused Write: " + unsaved.error());
}

}  // namespace
}  // namespace skv
