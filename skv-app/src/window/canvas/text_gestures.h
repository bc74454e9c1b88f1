#pragma once
// Pointer gestures on the game screen that need more than a frame hit:
// hovering and clicking a hyperlink inside a font string, placing the
// cursor and selecting in an edit box, and dragging a slider's thumb. Text
// is measured as the painter lays it out, so what the developer points at
// is what was drawn.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/driven_world.h"
#include "canvas/canvas_view.h"

namespace skv {

class FrameLayoutDag;
struct FrameRecord;
class RegionDelegate;

// The hyperlink under the pointer: the frame that handles it, its link data
// and whole text, the font string showing it, and its box in the font
// string's own units from its top-left, y up (bottom <= 0).
struct HoveredHyperlink {
    std::string owner;
    std::string link;
    std::string text;
    std::string font_string;
    float left = 0.0f;
    float bottom = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const HoveredHyperlink&) const = default;
};

// The frame that handles the font string's hyperlinks: its parent, or the
// ancestor its parents propagate hyperlinks to (at most 16 parents up).
// None unless the string is a shown FontString with "|H" in its text and
// the owner has hyperlinks enabled.
std::optional<std::pair<const FrameRecord*, const FrameRecord*>> hyperlink_owner(const FrameLayoutDag& store,
                                                                                 const std::string& font_string_id);

struct HyperlinkCandidate {
    std::string font_string;
    std::uint32_t owner_level = 0;
    std::uint64_t creation_index = 0;
};

// The candidate whose owner has the highest level, then the string's
// highest creation index, then the later candidate.
std::optional<std::size_t> pick_hyperlink_font_string(const std::vector<HyperlinkCandidate>& candidates);

// The hyperlink under (x, y) (UI units, y down) in the previous repaint's
// layout of the store's frames, measured with the world's fonts; none when
// there is none.
std::optional<HoveredHyperlink> hyperlink_at(lua::World* world, const FrameLayoutDag& store, const CanvasState& view,
                                             float x, float y);

// The world side of the gestures, and the measuring they need.
class GestureSink {
public:
    virtual ~GestureSink() = default;
    // The hyperlink under (x, y), UI units, y down.
    virtual std::optional<HoveredHyperlink> hyperlink_at(const CanvasState& view, float x, float y) = 0;
    // edit_box_select_at_pointer with the painter's text measuring.
    virtual std::pair<bool, std::uint64_t> select_text(const CanvasState& view, const std::string& frame,
                                                       float pointer_x, const CanvasTransform& transform, bool extend,
                                                       std::uint64_t anchor, bool shift) = 0;
    virtual bool send_hyperlink_input(const std::string& kind, const HoveredHyperlink& link, const std::string& button,
                                      bool with_font_string) = 0;
    virtual bool edit_box_mouse_select(const std::string& frame, std::uint64_t anchor, std::uint64_t cursor) = 0;
    virtual void set_slider_value(const std::string& frame, float value) = 0;
};

// Without a region delegate no text is measured, so no selection is made.
class WorldGestureSink final : public GestureSink {
public:
    explicit WorldGestureSink(DrivenWorld driven, RegionDelegate* delegate = nullptr)
        : driven_(driven), delegate_(delegate) {}
    std::optional<HoveredHyperlink> hyperlink_at(const CanvasState& view, float x, float y) override;
    std::pair<bool, std::uint64_t> select_text(const CanvasState& view, const std::string& frame, float pointer_x,
                                               const CanvasTransform& transform, bool extend, std::uint64_t anchor,
                                               bool shift) override;
    bool send_hyperlink_input(const std::string& kind, const HoveredHyperlink& link, const std::string& button,
                              bool with_font_string) override;
    bool edit_box_mouse_select(const std::string& frame, std::uint64_t anchor, std::uint64_t cursor) override;
    // Sets the value as user input, then mirrors the frames and pumps the VM.
    void set_slider_value(const std::string& frame, float value) override;

private:
    DrivenWorld driven_;
    RegionDelegate* delegate_;
};

// Sends "leave" for the old link and "enter" for the new one when they
// differ and stores the new one; true when anything was sent.
bool update_hovered_link(std::optional<HoveredHyperlink>& hovered, std::optional<HoveredHyperlink> now,
                         GestureSink& sink);

// "click" for each button (LeftButton, RightButton, MiddleButton order) the
// toolkit counted as clicked; true when any was sent.
bool click_hovered_link(const std::optional<HoveredHyperlink>& hovered, const std::array<bool, 3>& clicked,
                        GestureSink& sink);

// The slider's value at the pointer: its minimum to maximum along its
// width, clamped; always horizontal. None for a width of 0 or less.
std::optional<float> slider_value_at(float minimum, float maximum, float slider_left, float slider_width,
                                     float pointer_x);

// Moves the target slider's value to the pointer (points); nothing unless
// the target is an enabled slider with a solved rectangle.
void slider_drag_to_pointer(const FrameLayoutDag& store, const CanvasState& view, const std::string& frame,
                            float pointer_x, float origin_x, float zoom, GestureSink& sink);

// The byte offset whose caret lies nearest the pointer, among the starts of
// the text's characters and its end; the lowest offset on a tie. Carets
// never move left as the offset grows, as the widths of a text's prefixes
// do not shrink.
std::size_t nearest_caret_offset(std::string_view text, float pointer_x,
                                 const std::function<float(std::size_t offset)>& caret_x_of);

// Where a selection starts: the given anchor while extending a drag; for a
// Shift-click the far end of the selection (or the old cursor); else the
// new cursor, so a plain click selects nothing.
std::uint64_t selection_anchor(bool extend, std::uint64_t given, bool shift, std::uint64_t cursor_before,
                               const std::optional<std::pair<std::uint64_t, std::uint64_t>>& selection,
                               std::uint64_t new_cursor);

// Places the cursor (and the selection) of the target edit box at the
// pointer; answers (the world took it, the anchor used).
std::pair<bool, std::uint64_t> edit_box_select_at_pointer(const FrameLayoutDag& store, const CanvasState& view,
                                                          RegionDelegate& delegate, const std::string& frame,
                                                          float pointer_x, const CanvasTransform& transform,
                                                          bool extend, std::uint64_t anchor, bool shift,
                                                          GestureSink& sink);

}  // namespace skv
