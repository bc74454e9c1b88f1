// The agent notes: AGENTS.md created or appended once, CLAUDE.md pointed
// at it with an include of its own line.

#include "side_tabs/workspace_tab/agent_notes.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

using Kind = AgentNotesOutcome::Kind;

TEST(AgentNotes, CreatesThenFindsTheNotesAndPointsClaudeOnce) {
    TempDir dir;
    write_file(dir / "CLAUDE.md", "Hello");
    auto first = write_agent_notes(dir.path(), "RaidNotes");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, (AgentNotesOutcome{Kind::Created, true}));
    EXPECT_EQ(read_file(dir / "CLAUDE.md"), "Hello\n\n@AGENTS.md\n");
    EXPECT_EQ(read_file(dir / "AGENTS.md"), "# RaidNotes\n\n" + agent_notes_section("RaidNotes"));
    const std::string agents = (dir / "AGENTS.md").string();
    EXPECT_EQ(agent_notes_message(dir.path(), first), "Wrote " + agents + ", and pointed CLAUDE.md at it");

    auto second = write_agent_notes(dir.path(), "RaidNotes");
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, (AgentNotesOutcome{Kind::AlreadyPresent, false}));
    EXPECT_EQ(agent_notes_message(dir.path(), second), agents + " already has SKV's notes");
    EXPECT_EQ(read_file(dir / "CLAUDE.md"), "Hello\n\n@AGENTS.md\n");
}

TEST(AgentNotes, SectionStartsWithItsHeadingAndNamesTheTestsFolder) {
    const std::string section = agent_notes_section("RaidNotes");
    EXPECT_EQ(section.rfind("## Testing with Skarvel\n\nRaidNotes is developed and tested with Skarvel (SKV)", 0), 0u);
    EXPECT_NE(section.find("\n- Tests live in `skv_tests/` in this folder,"), std::string::npos);
    EXPECT_NE(section.find("/docs/reference/c-skv/. Writing tests: "), std::string::npos);
    EXPECT_TRUE(section.ends_with("/docs/testing/writing-tests/.\n"));
}

TEST(AgentNotes, AppendsAfterTrimmedTextAndLeavesAnIncludingClaudeAlone) {
    TempDir dir;
    write_file(dir / "AGENTS.md", "Keep this.\n\n\n");
    write_file(dir / "CLAUDE.md", "See @AGENTS.md for more.");
    auto outcome = write_agent_notes(dir.path(), "X");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, (AgentNotesOutcome{Kind::Appended, false}));
    EXPECT_EQ(read_file(dir / "AGENTS.md"), "Keep this.\n\n" + agent_notes_section("X"));
    EXPECT_EQ(read_file(dir / "CLAUDE.md"), "See @AGENTS.md for more.");
    EXPECT_FALSE(fs::exists(dir / "missing" / "CLAUDE.md"));
}

TEST(AgentNotes, ANoteAnywhereOrAnUnreadableFileWritesNothing) {
    TempDir dir;
    write_file(dir / "AGENTS.md", "intro ## Testing with Skarvel inline");
    write_file(dir / "CLAUDE.md", "Hello");
    auto present = write_agent_notes(dir.path(), "X");
    ASSERT_TRUE(present);
    EXPECT_EQ(present->kind, Kind::AlreadyPresent);
    EXPECT_EQ(read_file(dir / "CLAUDE.md"), "Hello");

    write_file(dir / "AGENTS.md", "bad \xFF bytes");
    auto failed = write_agent_notes(dir.path(), "X");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().rfind((dir / "AGENTS.md").string() + ": ", 0), 0u) << failed.error();
    EXPECT_EQ(read_file(dir / "AGENTS.md"), "bad \xFF bytes");
    EXPECT_EQ(agent_notes_message(dir.path(), failed), "Couldn't write the agent notes: " + failed.error());
}

}  // namespace
}  // namespace skv
