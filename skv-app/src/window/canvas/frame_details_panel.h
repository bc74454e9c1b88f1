#pragma once
// The frame inspector: one frame of the emulated UI as the frame store and
// the last repaint's layout know it (identity, origin, text or texture,
// visibility and stacking, size, anchors, solved rectangle, events, scripts,
// children), with live edits of its shown state, strata, level, size, scale
// and first anchor offset. Edits go through the Lua world, so the Lua side
// stays the source of truth; the panel keeps no state between frames.

#include <cstdint>
#include <string>
#include <string_view>

#include "skv/frame_engine/anchor_layout.h"
#include "skv/frame_engine/frame_record.h"

namespace skv {

class FrameLayoutDag;
struct PanelContext;

inline constexpr float kMinInspectorScale = 0.25f;
inline constexpr float kMaxInspectorScale = 3.0f;

// The fields one drawing of the panel lets the developer change.
struct InspectorEdit {
    bool shown = true;
    FrameStrata strata = FrameStrata::Medium;
    std::uint32_t level = 0;
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    // The first anchor's offsets; 0 for a frame without anchors.
    float x = 0.0f;
    float y = 0.0f;
};

// The fields as the panel shows them: the strata and level of the frame
// that owns a region, and in an axis without a size of its own the size
// that `layout` solved.
InspectorEdit inspector_edit_of(const FrameLayoutDag& store, const FrameRecord& record, const LayoutResult& layout);
// The edit within the fields' bounds: the scale in [0.25, 3].
InspectorEdit clamped_inspector_edit(InspectorEdit edit);

// "left, top   width × height" in whole units, or "Not on screen." when the
// layout has no rectangle for the frame.
std::string solved_rect_text(const LayoutResult& layout, std::string_view frame_id);

// Draws the panel's contents into the current toolkit window; the live
// edits go through the context's world (it must have `live`), the rest as
// intents.
void show_frame_inspector(PanelContext& context, const LayoutResult& last_layout);

// Asks for what is known about the frame to go into the agent panel's
// message box, after what the box already holds, and for the panel to come
// forward.
void send_frame_to_agent(PanelContext& context, const std::string& frame_id, const LayoutResult& last_layout);

}  // namespace skv
