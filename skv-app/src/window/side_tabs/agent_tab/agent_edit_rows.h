#pragma once
// The edits under review at the top of the message panel: the header with
// Keep all and Undo all, one block per changed file with its counts, its
// Keep, Undo and Open buttons and, when opened, its diff.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_edit_review.h"

namespace skv::agent_panel {

struct EditAction {
    // UndoAnyway and CancelUndo answer the question an Undo asks when the
    // file changed since the agent's last change.
    enum class Kind { Keep, Undo, Open, ToggleDiff, KeepAll, UndoAll, UndoAnyway, CancelUndo };
    Kind kind = Kind::Keep;
    std::size_t index = 0;
    std::filesystem::path path;
    bool operator==(const EditAction&) const = default;
};

// Each edit's check for lines copied from Blizzard's code, by path.
using CopyCheckCaches = std::map<std::filesystem::path, CopyCheckCache>;

// Draws the edits; the action the developer chose in this frame, if any.
// `asking` is the edit whose Undo waits for the developer's answer. The
// copy warnings use the agent state's copy index while it has one.
std::optional<EditAction> edits_under_review(const AgentState& state, const std::optional<std::filesystem::path>& expanded,
                                             const std::optional<std::filesystem::path>& asking, EditDiffCache& cache,
                                             CopyCheckCaches& copy_checks, std::string_view short_name);

// The texts of one diff line as the diff view shows it.
std::string diff_line_text(const DiffLine& line);

}  // namespace skv::agent_panel
