/*
 * Turns a pointer position on the game screen into hyperlink events, a text selection or a slider
 * value. The rectangles of the last layout decide what lies under the pointer; text is then
 * measured again to find the link or caret inside it. Free functions do the work on the frame
 * store and the canvas view and send their results to a GestureSink. WorldGestureSink is the sink
 * that hands them to the Lua world, and it also calls back into the free functions with the world,
 * frames and delegate it holds.
 */
#include "canvas/text_gestures.h"

#include "canvas/game_screen_lookups.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include "skv/app/paint/region_paint.h"
#include "skv/core/unicode_text.h"
#include "skv/frame_engine/font_store.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/frame_engine/text_markup.h"
#include "skv/lua/frames/canvas_input.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace {

// How far up a font string's parents propagate its hyperlinks.
constexpr int kMaxHyperlinkClimb = 16;
// Floor for a rectangle's scale. hyperlink_at divides by the scale, and a scale of 0 would turn
// its text coordinates into infinities or NaN.
constexpr float kMinScale = 0.000001f;

}  // namespace

// The pair is the font string first and its owner second, both as the store's own records and not
// copies.
std::optional<std::pair<const FrameRecord*, const FrameRecord*>> hyperlink_owner(const FrameLayoutDag& store,
                                                                                 const std::string& font_string_id) {
    const FrameRecord* font_string = store.find(font_string_id);
    if (font_string == nullptr || !font_string->parent) return std::nullopt;
    const FrameRecord* owner = store.find(*font_string->parent);
    if (owner == nullptr) return std::nullopt;
    // The bound also ends the climb if parents form a loop. After 16 steps the frame reached is
    // taken as the owner even if it propagates too. A frame that propagates but has no parent
    // gives no owner at all, not itself.
    for (int climbed = 0; climbed < kMaxHyperlinkClimb && owner->propagate_hyperlinks_to_parent; ++climbed) {
        if (!owner->parent) return std::nullopt;
        owner = store.find(*owner->parent);
        if (owner == nullptr) return std::nullopt;
    }
    // The text is tested for presence before it is searched. hyperlink_at relies on this check,
    // since it later reads the accepted font string's text without testing it again.
    const bool accepted = font_string->frame_type == FrameType::FontString && font_string->text &&
                          font_string->text->find("|H") != std::string::npos && owner->hyperlinks_enabled &&
                          frame_is_shown(store, font_string_id);
    if (!accepted) return std::nullopt;
    return std::pair{font_string, owner};
}

std::optional<std::size_t> pick_hyperlink_font_string(const std::vector<HyperlinkCandidate>& candidates) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!best) {
            best = i;
            continue;
        }
        const HyperlinkCandidate& a = candidates[i];
        const HyperlinkCandidate& b = candidates[*best];
        // Pairs compare the level first and the creation index only on equal levels. Of (5, 2),
        // (5, 7) and (3, 9) the second wins. With >= a full tie goes to the later candidate.
        if (std::pair(a.owner_level, a.creation_index) >= std::pair(b.owner_level, b.creation_index)) best = i;
    }
    return best;
}

// Works in three steps: collect the font strings whose rectangle holds the point, pick one, then
// hit-test its text for a link. Only the picked string is tested, so when it has no link at the
// point, a string beneath it is not tried.
std::optional<HoveredHyperlink> hyperlink_at(lua::World* world, const FrameLayoutDag& store, const CanvasState& view,
                                             float x, float y) {
    if (world == nullptr) return std::nullopt;
    std::vector<HyperlinkCandidate> candidates;
    struct Found {
        const FrameRecord* font_string;
        const FrameRecord* owner;
        const LayoutRect* rect;
    };
    std::vector<Found> found;
    for (const auto& [id, rect] : view.last_layout.rects) {
        // All four edges count as inside, so a point on a shared border hits both neighbours.
        // Writing the test as a negation also skips rectangles with NaN in them.
        if (!(x >= rect.left && x <= rect.left + rect.width && y >= rect.top && y <= rect.top + rect.height)) continue;
        const auto owner = hyperlink_owner(store, id);
        if (!owner) continue;
        // Both vectors grow together, so the index picked from candidates names the same string in
        // found. Pushing to just one of them would pair a link with the wrong owner or rectangle.
        candidates.push_back({id, owner->second->level, owner->first->creation_index});
        found.push_back({owner->first, owner->second, &rect});
    }
    const std::optional<std::size_t> picked = pick_hyperlink_font_string(candidates);
    if (!picked) return std::nullopt;
    const FrameRecord& font_string = *found[*picked].font_string;
    const LayoutRect& rect = *found[*picked].rect;
    const float s = std::max(rect.scale, kMinScale);
    const std::string& text = *font_string.text;
    // The size of 12 counts only for a font string without a text style of its own; otherwise the
    // whole style is replaced.
    TextStyle style;
    style.font_size = 12.0f;
    if (font_string.text_style) style = *font_string.text_style;
    // The rectangle is in UI units with the scale included, while text is laid out in the string's
    // own units. At scale 2, a rectangle 200 wide with the pointer 50 from its left is tested as
    // 100 wide at 25.
    const std::optional<HitLine> line = world->stores().font_cache.write([&](FontStore& fonts) {
        return fonts.hit_test_text(text, style, rect.width / s, rect.height / s, (x - rect.left) / s,
                                   (y - rect.top) / s);
    });
    if (!line || !line->hit_index) return std::nullopt;
    const std::vector<TextLink> links = parse_text_links(text);
    const TextLink* link = find_hyperlink_at(links, *line->hit_index);
    if (link == nullptr) return std::nullopt;
    const std::optional<TextBox> box = text_range_bounds(*line, link->start, link->end);
    if (!box) return std::nullopt;
    // The box is measured downwards from the string's top, but the result has y up, so its lower
    // edge is negated: y 4 and height 12 give a bottom of -16.
    return HoveredHyperlink{found[*picked].owner->name, link->link,  link->raw,   font_string.name, box->x,
                            -(box->y + box->height),     box->width, box->height};
}

std::optional<HoveredHyperlink> WorldGestureSink::hyperlink_at(const CanvasState& view, float x, float y) {
    return skv::hyperlink_at(driven_.world, driven_.live.frames(), view, x, y);
}

std::pair<bool, std::uint64_t> WorldGestureSink::select_text(const CanvasState& view, const std::string& frame,
                                                             float pointer_x, const CanvasTransform& transform,
                                                             bool extend, std::uint64_t anchor, bool shift) {
    if (delegate_ == nullptr) return {false, 0};
    // Passing itself as the sink brings the computed selection back through edit_box_mouse_select
    // below.
    return edit_box_select_at_pointer(driven_.live.frames(), view, *delegate_, frame, pointer_x, transform, extend,
                                      anchor, shift, *this);
}

bool WorldGestureSink::send_hyperlink_input(const std::string& kind, const HoveredHyperlink& link,
                                            const std::string& button, bool with_font_string) {
    if (driven_.world == nullptr) return false;
    std::optional<lua::HyperlinkRegion> region;
    // Without the region only the link and the button are sent. update_hovered_link asks for it on
    // "enter" alone.
    if (with_font_string)
        region = lua::HyperlinkRegion{link.font_string, link.left, link.bottom, link.width, link.height};
    return lua::send_hyperlink_input(*driven_.world, kind, link.owner, link.link, link.text, button, region);
}

bool WorldGestureSink::edit_box_mouse_select(const std::string& frame, std::uint64_t anchor, std::uint64_t cursor) {
    if (driven_.world == nullptr) return false;
    return lua::edit_box_mouse_select(*driven_.world, frame, anchor, cursor);
}

void WorldGestureSink::set_slider_value(const std::string& frame, float value) {
    if (driven_.world == nullptr) return;
    lua::send_widget_input(*driven_.world, frame, lua::WidgetValue{value});
    // The mirror has to follow the input; copied earlier, the live frames would still hold the
    // state from before the new value.
    lua::sync_frames_from_lua(*driven_.world, driven_.live.frames());
    driven_.live.pump();
}

bool update_hovered_link(std::optional<HoveredHyperlink>& hovered, std::optional<HoveredHyperlink> now,
                         GestureSink& sink) {
    // Equality covers the box as well as the link, so the same link counts as left and entered
    // again when its box changes, for example after the text moved.
    if (hovered == now) return false;
    if (hovered) sink.send_hyperlink_input("leave", *hovered, "", false);
    if (now) sink.send_hyperlink_input("enter", *now, "", true);
    // The old link is replaced last because "leave" still needs its data.
    hovered = std::move(now);
    return true;
}

bool click_hovered_link(const std::optional<HoveredHyperlink>& hovered, const std::array<bool, 3>& clicked,
                        GestureSink& sink) {
    if (!hovered) return false;
    // The order must match the indexes of clicked. Several buttons clicked at once each send their
    // own event.
    static constexpr std::array<const char*, 3> kButtons = {"LeftButton", "RightButton", "MiddleButton"};
    bool sent = false;
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        if (!clicked[i]) continue;
        sink.send_hyperlink_input("click", *hovered, kButtons[i], false);
        sent = true;
    }
    return sent;
}

std::optional<float> slider_value_at(float minimum, float maximum, float slider_left, float slider_width,
                                     float pointer_x) {
    // The negated test also turns away a NaN width, and it keeps the division below from dividing
    // by zero.
    if (!(slider_width > 0.0f)) return std::nullopt;
    // For a range of 0 to 200 on a slider at 100 with width 50, a pointer at 125 gives f = 0.5 and
    // the value 100. A pointer at 90 clamps to f = 0, the minimum.
    const float f = std::clamp((pointer_x - slider_left) / slider_width, 0.0f, 1.0f);
    return minimum + (maximum - minimum) * f;
}

void slider_drag_to_pointer(const FrameLayoutDag& store, const CanvasState& view, const std::string& frame,
                            float pointer_x, float origin_x, float zoom, GestureSink& sink) {
    const FrameRecord* record = store.find(frame);
    if (record == nullptr || !record->widget) return;
    const auto* slider = std::get_if<SliderState>(&*record->widget);
    if (slider == nullptr || !slider->enabled) return;
    const auto rect = view.last_layout.rects.find(frame);
    if (rect == view.last_layout.rects.end()) return;
    // The layout's left and width become points here, because the pointer is in points and the two
    // must share a unit.
    const std::optional<float> value = slider_value_at(slider->min, slider->max, origin_x + rect->second.left * zoom,
                                                       rect->second.width * zoom, pointer_x);
    if (value) sink.set_slider_value(frame, *value);
}

std::size_t nearest_caret_offset(std::string_view text, float pointer_x,
                                 const std::function<float(std::size_t offset)>& caret_x_of) {
    std::vector<std::size_t> offsets;
    // The end of the text is included, since the caret can stand after the last character. It also
    // gives an empty text its one offset, which offsets.front() below needs.
    for (std::size_t offset = 0; offset <= text.size(); ++offset) {
        if (!unicode::is_char_start(text, offset)) continue;
        offsets.push_back(offset);
    }
    // Each caret is measured over the whole text before it, so trying every
    // offset would cost the square of the text's length on every pointer
    // move. A longer prefix never ends further left, so carets only grow
    // along the offsets and bisection finds the nearest in a few
    // measurements.
    const auto first_caret_at_or_after = [&](float x) {
        std::size_t low = 0;
        std::size_t high = offsets.size();
        // Carets before low lie left of x and those from high on do not. The result is an index
        // into offsets, not a byte offset, and equals offsets.size() when every caret lies left of
        // x.
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (caret_x_of(offsets[middle]) < x) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low;
    };
    // With carets at 0, 10, 20 and 30 and the pointer at 14, right is 2 and left_x is 10. The
    // distances are 4 and 6, so the caret at 10 wins; at 15 they are equal and <= still takes the
    // left one.
    const std::size_t right = first_caret_at_or_after(pointer_x);
    if (right == 0) return offsets.front();
    // Carets that share an x (past the box's right edge they all sit on it)
    // answer with the lowest offset among them.
    const float left_x = caret_x_of(offsets[right - 1]);
    // With carets at 0, 10, 20, 20, 20 and the pointer at 50, right is 5 and left_x is 20; the
    // second search then gives index 2, the first of the three.
    const std::size_t left = first_caret_at_or_after(left_x);
    if (right == offsets.size()) return offsets[left];
    return pointer_x - left_x <= caret_x_of(offsets[right]) - pointer_x ? offsets[left] : offsets[right];
}

std::uint64_t selection_anchor(bool extend, std::uint64_t given, bool shift, std::uint64_t cursor_before,
                               const std::optional<std::pair<std::uint64_t, std::uint64_t>>& selection,
                               std::uint64_t new_cursor) {
    // Extending is tested first, so Shift held during a drag does not move the anchor.
    if (extend) return given;
    if (!shift) return new_cursor;
    if (!selection) return cursor_before;
    // For a selection of 3 to 9 with the cursor at 9 the anchor is 3; with the cursor at 3 it is
    // 9. A cursor at neither end gives the first.
    return selection->first == cursor_before ? selection->second : selection->first;
}

// The caller keeps the returned anchor and passes it back with extend set to continue the drag. It
// is returned even when the sink refuses the selection.
std::pair<bool, std::uint64_t> edit_box_select_at_pointer(const FrameLayoutDag& store, const CanvasState& view,
                                                          RegionDelegate& delegate, const std::string& frame,
                                                          float pointer_x, const CanvasTransform& transform,
                                                          bool extend, std::uint64_t anchor, bool shift,
                                                          GestureSink& sink) {
    const FrameRecord* record = store.find(frame);
    if (record == nullptr || !record->widget) return {false, 0};
    const auto* box = std::get_if<EditBoxState>(&*record->widget);
    if (box == nullptr) return {false, 0};
    const auto found = view.last_layout.rects.find(frame);
    if (found == view.last_layout.rects.end()) return {false, 0};
    const LayoutRect& r = found->second;
    const float zoom = transform.zoom;
    // Layout units become points on screen: origin 10, left 20, width 30 and zoom 2 give an x
    // range of 50 to 110.
    const PaintRect rect = {transform.origin_x + r.left * zoom, transform.origin_y + r.top * zoom,
                            transform.origin_x + (r.left + r.width) * zoom,
                            transform.origin_y + (r.top + r.height) * zoom};
    const float scale = r.scale * zoom;
    const EditBoxText text = delegate.edit_box_text_style(*record, rect, scale);
    const std::size_t cursor = nearest_caret_offset(box->text, pointer_x, [&](std::size_t offset) {
        return caret_x(delegate, box->text, text.style, text.rect.min_x, text.rect.max_x, offset, scale);
    });
    // The old cursor and highlight must be read before the sink is called, since that call is what
    // changes them.
    const std::uint64_t used = selection_anchor(extend, anchor, shift, box->cursor, box->highlight, cursor);
    return {sink.edit_box_mouse_select(frame, used, cursor), used};
}

}  // namespace skv
