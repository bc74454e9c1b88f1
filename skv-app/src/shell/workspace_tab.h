#pragma once
// The Workspace side tab: the card of the addon being developed (name,
// version, folder, live CPU and memory, load-error notices, Simulate save
// and Rescan), the workspace folder field and the patch impact report entry.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace skv {
struct App;
struct WorkspaceFileIndex;
}  // namespace skv

namespace skv::shell {

// The card's figures as the tiles write them.
std::string cpu_tile_text(double cpu_ms);
std::string memory_tile_text(double memory_kb);
// The folder button: the system's folder dialog, then the picked folder
// becomes the chosen workspace and the addon folders are scanned again (the
// scan refuses the client's own AddOns folder). Cancelling changes nothing.
void browse_for_workspace(App& app);

// The number of files in the index, or "–" without one.
std::string files_tile_text(const std::optional<WorkspaceFileIndex>& index);

// The notices under the card: errors of the workspace addon, then errors of
// the other addons; a line only for a count above 0.
std::vector<std::string> load_error_notices(std::size_t workspace_errors, std::size_t all_errors);

void workspace_tab(App& app);

}  // namespace skv::shell
