#pragma once
// The Frame tree side tab: every frame and region of the frame store as an
// indented tree, filtered by text, with the shown dot, the inspected frame
// marked, a click to inspect and a context menu that hands a frame to the
// coding agent.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel.h"
#include "skv/frame_engine/frame_record.h"
#include "theme/label_elide.h"

namespace skv {

class FrameLayoutDag;

// One row of the Frame tree tab: a frame and how deep it sits under its
// root.
struct FrameTreeRow {
    std::string name;
    std::size_t depth = 0;
    bool operator==(const FrameTreeRow&) const = default;
};

// What of a record the tree's rows and its filter read besides its name.
struct FrameTreeShape {
    std::optional<std::string> parent;
    FrameType type = FrameType::Frame;
    bool operator==(const FrameTreeShape&) const = default;
};

// The Frame tree's rows in display order, with what they were built for:
// rebuilding them walks the whole store, so it waits for a new Lua world or
// store, a new record, or a record whose parent or type changed. A text or
// a position changing every frame costs a look at the records changed
// since, not a rebuild.
struct FrameTreeCache {
    std::vector<FrameTreeRow> rows;
    std::uint64_t vm_generation = 0;
    std::uint64_t store_lineage = 0;
    // The store's change serial when the shapes were last seen to hold.
    std::uint64_t change_serial = 0;
    // Each record's shape, by the store's record number.
    std::vector<FrameTreeShape> shapes;
    // The rows the filter text lets through, and that text; made again when
    // the text or the rows change.
    std::optional<std::vector<FrameTreeRow>> shown;
    std::string shown_filter;
};

// What the Frame tree tab keeps between frames: its rows and its filter
// text. None of it is saved.
struct FrameTreeState {
    std::optional<FrameTreeCache> cache;
    std::string filter;
};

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

// The rows of the App's store, rebuilt only when the tree they show changed
// (see FrameTreeCache).
const std::vector<FrameTreeRow>& cached_frame_tree_rows(FrameTreeState& state, const App& app);

// The cached rows that pass the tab's filter, kept with the rows.
const std::vector<FrameTreeRow>& cached_shown_frame_tree_rows(FrameTreeState& state, const App& app);

// The context menu's text: the chosen coding agent's short name, "Claude"
// for Claude Code or none.
std::string ask_agent_about_frame_text(const App& app);

// What a row shows of its frame's name and type in the room from the name's
// left edge to the row's right margin.
struct FrameTreeRowText {
    std::string name;
    bool type_shown = true;
    // Whether the name was cut, so the row says it whole on hover.
    bool elided = false;
    bool operator==(const FrameTreeRowText&) const = default;
};

// The name whole with its type 8 points after it when both fit; else the
// name cut from its front to leave the type its room; else, when that would
// leave the name less than a few characters, the name alone cut to the
// whole room.
FrameTreeRowText fit_frame_tree_row_text(std::string_view name, float room, const LineWidth& name_width,
                                         float type_width);

void frame_tree_tab(FrameTreeState& state, PanelContext& context);

}  // namespace skv::shell

namespace skv {

class FrameTreePanel final : public Panel {
public:
    FrameTreePanel();

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override { shell::frame_tree_tab(state_, context); }

    FrameTreeState& state() { return state_; }

private:
    PanelLook look_;
    FrameTreeState state_;
};

}  // namespace skv
