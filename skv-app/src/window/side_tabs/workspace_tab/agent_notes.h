#pragma once
// The "Testing with Skarvel" section that tells a coding agent how this
// addon is tested: added to the addon folder's AGENTS.md (created when
// missing), with an existing CLAUDE.md pointed at it. A file that already
// holds the section is left alone, so a second click changes nothing.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "skv/core/result.h"

namespace skv {

struct AgentNotesOutcome {
    enum class Kind : std::uint8_t { Created, Appended, AlreadyPresent };
    Kind kind = Kind::Created;
    // CLAUDE.md was changed; never with AlreadyPresent.
    bool claude_pointed = false;
    bool operator==(const AgentNotesOutcome&) const = default;
};

// The section for the addon's name, ready to append.
std::string agent_notes_section(std::string_view name);

// Fails with the path of the file that failed, ": " and the system's
// reason; AGENTS.md keeps its new text when only CLAUDE.md failed.
Result<AgentNotesOutcome, std::string> write_agent_notes(const std::filesystem::path& folder, std::string_view name);

// The line the Workspace tab shows and logs for a click.
std::string agent_notes_message(const std::filesystem::path& folder,
                                const Result<AgentNotesOutcome, std::string>& outcome);

}  // namespace skv
