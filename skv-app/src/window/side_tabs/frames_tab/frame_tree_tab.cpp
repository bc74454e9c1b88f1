/*
 * Draws the frame store as an indented, filterable tree in a side tab. Parent links are flattened
 * depth-first into rows of name and depth; these are cached in the tab's state until a frame's
 * parent or type changes, and a second cached list holds the rows that pass the filter. Each draw
 * looks the visible rows up in the store again by name, so colours and types are current even when
 * the rows are old. Clicks are collected while the rows are drawn and acted on once the list is
 * closed.
 */
#include "side_tabs/frames_tab/frame_tree_tab.h"

#include <imgui.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "side_tabs/frames_tab/list_filters.h"
#include "theme/shell_paint.h"
#include "shell/side_panel.h"
#include "skv/app/agent/acp.h"
#include "canvas/frame_details_panel.h"
#include "skv/app/model/app.h"
#include "panel/window_state.h"
#include "theme/themed_widgets.h"
#include "skv/core/ascii_text.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/lua/world/world.h"

namespace skv::shell {

namespace {

constexpr float kRowHeight = 26;
// Caps the indent, not the depth: rows deeper than 24 all start 12 + 12 * 24 = 300 pixels in,
// which leaves room for their names.
constexpr std::size_t kMaxIndentDepth = 24;
constexpr FontId kNameFont{FontFamily::Monospace, 11.5f};
constexpr FontId kTypeFont{FontFamily::Proportional, 11.0f};
constexpr FontId kBodyFont{FontFamily::Proportional, 12.5f};
constexpr std::string_view kMagnifier = "\xEE\x8C\x8C";  // magnifying-glass
constexpr Rgba kSelectedFill = rgb(0xE8743B, 31);
constexpr float kTypeGap = 8;
constexpr float kRowRightMargin = 8;
// The least of a cut name worth keeping the type beside it.
constexpr float kLeastNameWidth = 60;


// Filled by the rows during drawing and read by frame_tree_tab afterwards. Both stay empty on a
// draw without a click.
struct RowActions {
    std::optional<std::string> clicked;
    std::optional<std::string> to_agent;
};

// An invisible button claims the row's space and does the hit testing; everything visible is then
// painted over its rectangle through the draw list. The row therefore takes up exactly kRowHeight,
// which the list clipper relies on.
void frame_tree_row(const std::string& selected_frame, const FrameRecord& frame, std::size_t depth, const std::string& agent_text,
                    RowActions& actions) {
    // The button and menu labels are the same in every row, so the frame's name is what keeps
    // their ids apart.
    ImGui::PushID(frame.name.c_str());
    // ImGui asserts on an invisible button of zero width, which a very narrow panel could
    // otherwise ask for.
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const bool clicked = ImGui::InvisibleButton("##row", ImVec2(width, kRowHeight));
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float centre_y = (min.y + max.y) / 2;

    ImDrawList* painter = ImGui::GetWindowDrawList();
    const bool selected = frame.name == selected_frame;
    if (selected) {
        painter->AddRectFilled(min, max, kSelectedFill.packed());
    } else if (hovered) {
        painter->AddRectFilled(min, max, palette::kHovered.packed());
    }
    // Depth 0 starts 12 pixels in and depth 3 starts 48 in. The dot takes the first 6 pixels and
    // the name begins 12 after x0.
    const float x0 = min.x + 12 + 12 * static_cast<float>(std::min(depth, kMaxIndentDepth));
    painter->AddCircleFilled(ImVec2(x0 + 3, centre_y), 3,
                             (frame.shown ? palette::kSuccess : palette::kStrongBorder).packed());
    const std::string_view type = frame_type_name(frame.frame_type);
    const ImVec2 type_size = text_size(kTypeFont, type);
    const FrameTreeRowText text = fit_frame_tree_row_text(
        frame.name, max.x - kRowRightMargin - (x0 + 12),
        [](std::string_view line) { return text_size(kNameFont, line).x; }, type_size.x);
    const ImVec2 name_size = text_size(kNameFont, text.name);
    paint_text(painter, {x0 + 12, centre_y - name_size.y / 2}, kNameFont,
               selected ? palette::kAccentHovered : palette::kText, text.name);
    if (text.type_shown) {
        paint_text(painter, {x0 + 12 + name_size.x + kTypeGap, centre_y - type_size.y / 2}, kTypeFont,
                   palette::kFaintText, type);
    }
    // What the row leaves out, it says on hover.
    if (hovered && !text.type_shown) {
        // The type is a string view with no promised terminator, so its length is passed along.
        ImGui::SetTooltip("%s \xC2\xB7 %.*s", frame.name.c_str(), static_cast<int>(type.size()), type.data());
    } else if (hovered && text.elided) {
        ImGui::SetTooltip("%s", frame.name.c_str());
    }

    if (clicked) actions.clicked = frame.name;
    if (ImGui::BeginPopupContextItem("##row_menu")) {
        if (ImGui::Selectable(agent_text.c_str())) {
            actions.to_agent = frame.name;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    ImGui::PopID();
}

}  // namespace

// Tries three layouts in turn: whole name with type, cut name with type, name alone. With a type
// 50 wide and room for 200, a name of up to 142 fits whole and a longer one is cut to 142. With
// room for 100 just 42 would be left beside the type, below kLeastNameWidth, so the type goes and
// the name gets all 100.
FrameTreeRowText fit_frame_tree_row_text(std::string_view name, float room, const LineWidth& name_width,
                                         float type_width) {
    if (name_width(name) + kTypeGap + type_width <= room) return {std::string(name), true, false};
    const float beside_type = room - kTypeGap - type_width;
    if (beside_type >= kLeastNameWidth) return {elide_text_to_width(name, beside_type, name_width), true, true};
    // Alone the name may fit whole; the type is then what the row leaves out.
    std::string alone = elide_text_to_width(name, room, name_width);
    const bool cut = alone != name;
    return {std::move(alone), false, cut};
}

// Works on views of the names held by the store, so the store must not change while this runs. The
// returned rows own copies and may outlive it.
std::vector<FrameTreeRow> build_frame_tree_rows(const FrameLayoutDag& store) {
    std::map<std::string_view, std::vector<std::string_view>> children;
    std::vector<std::string_view> roots;
    for (const auto& [name, frame] : store.frames()) {
        // A frame whose parent is unset, itself or absent from the store becomes a root, so it
        // still gets a row.
        if (frame.parent && *frame.parent != name && store.find(*frame.parent) != nullptr) {
            children[*frame.parent].push_back(name);
        } else {
            roots.push_back(name);
        }
    }

    std::vector<FrameTreeRow> rows;
    std::set<std::string_view> visited;
    std::vector<std::pair<std::string_view, std::size_t>> stack;
    // The stack gives back the last entry first, so roots and children are pushed in reverse to
    // come out in store order. Roots A and B, with C under A, give A, C, B.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) stack.emplace_back(*root, 0);
    while (!stack.empty()) {
        const auto [name, depth] = stack.back();
        stack.pop_back();
        if (!visited.insert(name).second) continue;
        rows.push_back({std::string(name), depth});
        const auto found = children.find(name);
        if (found == children.end()) continue;
        for (auto child = found->second.rbegin(); child != found->second.rend(); ++child) {
            stack.emplace_back(*child, depth + 1);
        }
    }
    return rows;
}

std::string frame_tree_filter_key(std::string_view filter) { return ascii::lowered(ascii::trim(filter)); }

// Matching rows keep their order and depth, so a match stays indented even when its parent is
// filtered out.
std::vector<FrameTreeRow> filtered_frame_tree_rows(const FrameLayoutDag& store, const std::vector<FrameTreeRow>& rows,
                                                   std::string_view filter) {
    const std::string key = frame_tree_filter_key(filter);
    std::vector<FrameTreeRow> shown;
    for (const FrameTreeRow& row : rows) {
        if (frames_match_filter(store, row.name, key)) shown.push_back(row);
    }
    return shown;
}

std::string frame_tree_count_line(std::size_t shown, std::size_t total) {
    return std::to_string(shown) + " of " + std::to_string(total) + " frames and regions";
}

namespace {

// Just these fields decide whether cached rows are stale. A frame that is merely shown or hidden
// keeps the cache, since its dot is read from the store on each draw.
FrameTreeShape shape_of(const FrameRecord& record) { return {record.parent, record.frame_type}; }

// Whether the cached rows still show the store; notes the store's serial
// when they do, so the next look starts from there.
bool frame_tree_holds(FrameTreeCache& cache, const FrameLayoutDag& store, std::uint64_t generation) {
    // Shapes are compared with records by index below, so this pairing has to hold first: same
    // lineage and same size.
    if (cache.vm_generation != generation || cache.store_lineage != store.lineage() ||
        cache.shapes.size() != store.size()) {
        return false;
    }
    if (cache.change_serial == store.change_serial()) return true;
    // Looks only at records touched since the cache last matched. With the cache at serial 40 and
    // the store at 43, records changed at 41 to 43 are compared; if their shapes are equal, the
    // rows are kept and the serial moves to 43.
    for (std::uint32_t index = 0; index < store.size(); ++index) {
        if (store.changed_at(index) > cache.change_serial && shape_of(store.record_at(index)) != cache.shapes[index]) {
            return false;
        }
    }
    cache.change_serial = store.change_serial();
    return true;
}

}  // namespace

// The reference points into state.cache and is good only until a later call rebuilds it.
const std::vector<FrameTreeRow>& cached_frame_tree_rows(FrameTreeState& state, const App& app) {
    const std::uint64_t generation = app.world ? app.world->vm_generation() : 0;
    const FrameLayoutDag& store = app.frames;
    if (!state.cache || !frame_tree_holds(*state.cache, store, generation)) {
        FrameTreeCache cache{build_frame_tree_rows(store), generation, store.lineage(), store.change_serial(), {}};
        cache.shapes.reserve(store.size());
        for (std::uint32_t index = 0; index < store.size(); ++index) {
            // Must follow the store's index order, because frame_tree_holds compares entry by
            // entry.
            cache.shapes.push_back(shape_of(store.record_at(index)));
        }
        // Replacing the whole cache also drops the filtered list, which was built from the old
        // rows.
        state.cache = std::move(cache);
    }
    return state.cache->rows;
}

const std::vector<FrameTreeRow>& cached_shown_frame_tree_rows(FrameTreeState& state, const App& app) {
    // Has to run before the cache is dereferenced: it makes sure one exists, and a rebuild here
    // clears the filtered list so that it is made anew below.
    const std::vector<FrameTreeRow>& rows = cached_frame_tree_rows(state, app);
    FrameTreeCache& cache = *state.cache;
    if (!cache.shown || cache.shown_filter != state.filter) {
        cache.shown = filtered_frame_tree_rows(app.frames, rows, state.filter);
        cache.shown_filter = state.filter;
    }
    return *cache.shown;
}

std::string ask_agent_about_frame_text(const App& app) {
    // A preference that matches no known agent falls back to a fixed name, so the menu text is
    // never left without one.
    const AcpAgent* agent = find_acp_agent(app.prefs.coding_agent);
    const std::string_view name = agent != nullptr ? agent->short_name : std::string_view("Claude");
    return "Ask " + std::string(name) + " about this frame";
}

void frame_tree_tab(FrameTreeState& state, PanelContext& context) {
    const App& app = context.model;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 8));
    // A borderless child ignores window padding unless the flag asks for it. The extra 16 in
    // height is the padding of 8 above and below the text field.
    if (ImGui::BeginChild("##skv_frame_filter", ImVec2(0, ImGui::GetFrameHeight() + 16), false,
                          ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar)) {
        themed_label(kBodyFont, palette::kFaintText, kMagnifier);
        ImGui::SameLine();
        themed_text_edit(state.filter, "Filter frames by name, type, or parent");
    }
    // ImGui wants EndChild even when BeginChild returned false, so it stays outside the condition.
    ImGui::EndChild();
    ImGui::PopStyleVar();

    // Kept across frames: a store of tens of thousands of frames would
    // otherwise be filtered and copied on every one.
    const std::vector<FrameTreeRow>& shown = cached_shown_frame_tree_rows(state, app);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 12);
    themed_label(kBodyFont, palette::kFaintText, frame_tree_count_line(shown.size(), app.frames.frames().size()));

    const std::string agent_text = ask_agent_about_frame_text(app);
    RowActions actions;
    // Without vertical spacing the rows sit exactly kRowHeight apart, as the clipper is told: row
    // 100 starts at 2600. Any gap would put its visible range out of step with the drawn rows.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
    if (ImGui::BeginChild("##skv_frame_tree_rows")) {
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(shown.size()), kRowHeight);
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const FrameTreeRow& row = shown[static_cast<std::size_t>(i)];
                const FrameRecord* frame = app.frames.find(row.name);
                // A frame that left the store since the filter ran keeps its
                // slot empty rather than shift the rows under the pointer.
                if (frame == nullptr) {
                    ImGui::Dummy(ImVec2(1, kRowHeight));
                    continue;
                }
                frame_tree_row(context.window.selected_frame, *frame, row.depth, agent_text, actions);
            }
        }
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();

    // Handled after the loop, when no row or frame pointer from the list is still in use.
    if (actions.clicked) context.intents.select_frame(*actions.clicked);
    if (actions.to_agent) {
        // With no layout on show, the agent is sent an empty one.
        skv::send_frame_to_agent(context, *actions.to_agent,
                                 context.shown_layout != nullptr ? *context.shown_layout : LayoutResult{});
    }
}

}  // namespace skv::shell

namespace skv {

FrameTreePanel::FrameTreePanel() {
    look_ = shell::side_tab_look(SidePanelTab::Frames, "Frame tree", "Frame tree", "\xEE\x99\xBC");  // tree-structure
    // The rows scroll in their own child window, which keeps the filter and the count in place
    // above them.
    look_.scrolls_itself = true;
}

std::unique_ptr<Panel> make_frame_tree_tab_panel(App&) { return std::make_unique<FrameTreePanel>(); }

}  // namespace skv
