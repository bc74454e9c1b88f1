#pragma once
// The Frame tree side tab: every frame and region of the frame store as an
// indented tree, filtered by text, with the shown dot, the inspected frame
// marked, a click to inspect and a context menu that hands a frame to the
// coding agent.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace skv {
struct App;
struct FrameTreeRow;
class FrameLayoutDag;
struct PanelContext;
}  // namespace skv

namespace skv::shell {

// The store's frames depth first from its roots, each list of children in
// name order. Frames whose parent chain loops reach no root and get no row.
std::vector<FrameTreeRow> build_frame_tree_rows(const FrameLayoutDag& store);

// The filter text as the key that `frames_match_filter` takes: trimmed and
// lower-cased.
std::string frame_tree_filter_key(std::string_view filter);

// The rows that pass the filter, in order.
std::vector<FrameTreeRow> filtered_frame_tree_rows(const FrameLayoutDag& store, const std::vector<FrameTreeRow>& rows,
                                                   std::string_view filter);

std::string frame_tree_count_line(std::size_t shown, std::size_t total);

// The rows of the App's store, rebuilt only for a new Lua world or a
// different number of frames.
const std::vector<FrameTreeRow>& cached_frame_tree_rows(App& app);

// The cached rows that pass the App's frame filter, kept with the rows.
const std::vector<FrameTreeRow>& cached_shown_frame_tree_rows(App& app);

// The context menu's text: the chosen coding agent's short name, "Claude"
// for Claude Code or none.
std::string ask_agent_about_frame_text(const App& app);

void frame_tree_tab(App& app, PanelContext& context);

}  // namespace skv::shell
