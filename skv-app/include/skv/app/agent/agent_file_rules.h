#pragma once
// Which files a coding agent may change: only through Edit, Write and
// NotebookEdit, only inside the addon's folder once the path is normalised
// and resolved, never under .git, .mcp.json or .claude, and never a file
// with unsaved changes in the code view.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/json_value.h"
#include "skv/core/result.h"

namespace skv {

struct AgentState;

// The resolved path of the file the request changes, or the refusal text.
Result<std::filesystem::path, std::string> check_agent_file_access(const std::filesystem::path& folder,
                                                                   std::string_view tool_name, const JsonValue& input);

// The refusal when the file has unsaved changes in the code view.
std::optional<std::string> check_unsaved_file(const AgentState& state, const std::filesystem::path& resolved,
                                              std::string_view tool_name);

// Both checks against the session's folder; a refusal also adds the dev-log
// line and the chat's notice.
Result<std::filesystem::path, std::string> check_tool_request(AgentState& state, std::string_view tool_name,
                                                              const JsonValue& input, std::vector<std::string>& lines);

// Lexical normalisation: "." dropped, ".." removes the component before it.
std::filesystem::path normalise_path(const std::filesystem::path& path);
// The canonical form of the longest existing part, the rest appended.
std::optional<std::filesystem::path> resolve_agent_path(const std::filesystem::path& path);
// Whether `path` lies inside `folder`, component by component (not equal).
bool path_is_inside(const std::filesystem::path& path, const std::filesystem::path& folder);
bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace skv
