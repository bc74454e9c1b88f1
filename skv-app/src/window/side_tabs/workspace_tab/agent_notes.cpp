#include "side_tabs/workspace_tab/agent_notes.h"

#include <fmt/format.h>

#include "skv/app/settings/data_folder.h"
#include "skv/core/files.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeading = "## Testing with Skarvel";
constexpr std::string_view kTestsFolder = "skv_tests";
constexpr std::string_view kDocsSite = "https://skarvel.dev";
constexpr std::string_view kInclude = "@AGENTS.md";

enum class NotesReadState : std::uint8_t { Read, Missing, Failed };

struct NotesReadText {
    NotesReadState state = NotesReadState::Failed;
    std::string text;
    std::string error;
};

NotesReadText read_utf8(const fs::path& path) {
    auto bytes = read_file_at_most(path, kMaxWholeFileBytes);
    if (!bytes) {
        if (bytes.error().kind == FileReadErrorKind::NotFound) return {NotesReadState::Missing, {}, {}};
        const std::string reason = bytes.error().code ? bytes.error().code.message() : bytes.error().text();
        return {NotesReadState::Failed, {}, fmt::format("{}: {}", display_path(path), reason)};
    }
    if (!unicode::is_valid_utf8(*bytes)) {
        return {NotesReadState::Failed, {}, fmt::format("{}: stream did not contain valid UTF-8", display_path(path))};
    }
    return {NotesReadState::Read, std::move(bytes).value(), {}};
}

Result<void, std::string> write_notes_file(const fs::path& path, std::string_view text) {
    if (auto written = replace_file_bytes(path, text); !written) {
        return unexpected(fmt::format("{}: {}", display_path(path), written.error().message));
    }
    return {};
}

}  // namespace

std::string agent_notes_section(std::string_view name) {
    std::string s;
    s += fmt::format("{}\n\n", kHeading);
    s += fmt::format(
        "{} is developed and tested with Skarvel (SKV), a desktop app that runs WoW addons without the game: {}/docs/\n\n",
        name, kDocsSite);
    s += fmt::format(
        "- Tests live in `{}/` in this folder, as `.lua` files that register tests with `C_SKV.RegisterTest(name, "
        "func)`. SKV loads them after the addon's own files; the game never does. Never add them to the `.toc`.\n",
        kTestsFolder);
    s += "- Start every test file with `if not C_SKV then return end`, and guard any use of `C_SKV` in the addon's "
         "code with `if C_SKV then ... end`: it exists only in SKV.\n";
    s += "- Run the tests with `skv-app.exe --run-tests --report-json <file>` (`--filter <text>` runs only the tests "
         "whose name or file contains the text) and read the JSON report. The run fails on a load error, a failed "
         "test, or no tests.\n";
    s += "- An `[UNIMPLEMENTED API WARNING]` is a game function SKV doesn't emulate yet: SKV's gap, not this addon's "
         "bug. Don't change the addon's code to work around it.\n";
    s += "- Never weaken a test to make it pass, and never copy Blizzard's code into this addon.\n\n";
    s += fmt::format("The test API: {0}/docs/reference/c-skv/. Writing tests: {0}/docs/testing/writing-tests/.\n",
                     kDocsSite);
    return s;
}

Result<AgentNotesOutcome, std::string> write_agent_notes(const fs::path& folder, std::string_view name) {
    const fs::path agents = folder / "AGENTS.md";
    const NotesReadText existing = read_utf8(agents);
    if (existing.state == NotesReadState::Failed) return unexpected(existing.error);
    const bool created = existing.state == NotesReadState::Missing;
    if (!created && existing.text.find(kHeading) != std::string::npos) {
        return AgentNotesOutcome{AgentNotesOutcome::Kind::AlreadyPresent, false};
    }
    const std::string text = created ? fmt::format("# {}\n\n{}", name, agent_notes_section(name))
                                     : fmt::format("{}\n\n{}", unicode::trim_end(existing.text),
                                                   agent_notes_section(name));
    if (auto written = write_notes_file(agents, text); !written) return unexpected(written.error());

    AgentNotesOutcome outcome{created ? AgentNotesOutcome::Kind::Created : AgentNotesOutcome::Kind::Appended, false};
    const fs::path claude = folder / "CLAUDE.md";
    const NotesReadText pointer = read_utf8(claude);
    if (pointer.state != NotesReadState::Read || pointer.text.find(kInclude) != std::string::npos) return outcome;
    if (auto written = write_notes_file(claude, fmt::format("{}\n\n{}\n", unicode::trim_end(pointer.text), kInclude));
        !written) {
        return unexpected(written.error());
    }
    outcome.claude_pointed = true;
    return outcome;
}

std::string agent_notes_message(const fs::path& folder, const Result<AgentNotesOutcome, std::string>& outcome) {
    if (!outcome) return "Couldn't write the agent notes: " + outcome.error();
    const std::string path = display_path(folder / "AGENTS.md");
    const std::string pointed = outcome->claude_pointed ? ", and pointed CLAUDE.md at it" : "";
    switch (outcome->kind) {
        case AgentNotesOutcome::Kind::AlreadyPresent: return path + " already has SKV's notes";
        case AgentNotesOutcome::Kind::Created: return "Wrote " + path + pointed;
        case AgentNotesOutcome::Kind::Appended: return "Added SKV's notes to " + path + pointed;
    }
    return path;
}

}  // namespace skv
