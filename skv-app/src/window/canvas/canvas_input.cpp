#include "canvas/canvas_input.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "canvas/frame_chains.h"
#include "skv/frame_engine/draw_list.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/frame_engine/text_markup.h"
#include "skv/lua/frames/canvas_input.h"
#include "skv/lua/frames/frame_queries.h"

namespace skv {

namespace {

constexpr int kMiddleButton = 2;
// How far the pointer moves from the press before a drag starts, points.
constexpr float kDragThreshold = 4.0f;
// One wheel notch in points, and how many points of Ctrl-wheel double the zoom.
constexpr float kWheelLinePoints = 50.0f;
constexpr float kZoomPointsPerE = 200.0f;

bool inside(const Rect& rect, Vec2 p) {
    return p.x >= rect.min.x && p.x <= rect.max.x && p.y >= rect.min.y && p.y <= rect.max.y;
}

// The pointer in UI units, y down from the screen's top.
Vec2 to_ui(const CanvasTransform& transform, Vec2 p) {
    return {(p.x - transform.origin_x) / transform.zoom, (p.y - transform.origin_y) / transform.zoom};
}

// Notes the record numbers of a parent chain as frame_clip_rect walks it.
void note_parent_chain(const FrameLayoutDag& store, const FrameRecord& record, std::vector<std::uint32_t>& read) {
    const std::string* parent = record.parent ? &*record.parent : nullptr;
    for (int walked = 0; walked < kMaxParentWalk && parent != nullptr; ++walked) {
        const std::uint32_t index = store.index_of(*parent);
        if (index == FrameLayoutDag::kNoFrame) return;
        read.push_back(index);
        const FrameRecord& ancestor = store.record_at(index);
        parent = ancestor.parent ? &*ancestor.parent : nullptr;
    }
}

// `read`, when given, receives the number of every record the test reads.
template <class Predicate>
const FrameRecord* topmost_where(const FrameLayoutDag& store, const CanvasState& view, float x, float y,
                                 Predicate&& takes, std::vector<std::uint32_t>* read = nullptr) {
    for (auto it = view.paint_order.rbegin(); it != view.paint_order.rend(); ++it) {
        const std::uint32_t index = store.index_of(*it);
        if (index == FrameLayoutDag::kNoFrame) continue;
        if (read != nullptr) read->push_back(index);
        const FrameRecord* record = &store.record_at(index);
        if (is_region_type(record->frame_type) || !takes(*record)) continue;
        const auto rect = view.last_layout.rects.find(*it);
        if (rect == view.last_layout.rects.end()) continue;
        const LayoutRect& r = rect->second;
        const auto& [l, right, t, b] = record->hit_insets;
        const float s = r.scale;
        if (!(x >= r.left + l * s && x <= r.left + r.width - right * s && y >= r.top + t * s &&
              y <= r.top + r.height - b * s)) {
            continue;
        }
        if (read != nullptr) note_parent_chain(store, *record, *read);
        if (auto clip = frame_clip_rect(store, *it, view.last_layout.rects)) {
            if (!(x >= clip->left && x <= clip->left + clip->width && y >= clip->top &&
                  y <= clip->top + clip->height)) {
                continue;
            }
        }
        return record;
    }
    return nullptr;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The frames under the pointer for as long as each passes the input on.
std::vector<std::string> frame_chain(const FrameLayoutDag& store, const CanvasState& view, Vec2 at,
                                     ChainPropagation propagation, std::vector<std::uint32_t>* read = nullptr) {
    const FrameHitTest hit_test = [&](const FrameFilter& filter) {
        return topmost_where(store, view, at.x, at.y, filter, read);
    };
    return walk_frame_chain(store, hit_test, propagation);
}

HitFields hit_fields_of(const FrameRecord& record) {
    HitFields fields;
    fields.region = is_region_type(record.frame_type);
    fields.mouse_enabled = record.mouse_enabled;
    fields.mouse_wheel_enabled = record.mouse_wheel_enabled;
    fields.propagate_mouse_motion = record.propagate_mouse_motion;
    fields.propagate_mouse_clicks = record.propagate_mouse_clicks;
    fields.clips_children = record.clips_children;
    fields.hit_insets = record.hit_insets;
    fields.has_parent = record.parent.has_value();
    if (record.parent) fields.parent_hash = NameHash()(*record.parent);
    return fields;
}

// Whether the memo's walk would find the same chain in the store now: the
// records it read that changed since it was made or last checked still
// read the same, and no record came that could answer a name it missed.
bool hover_memo_holds(HoverChainMemo& memo, const FrameLayoutDag& store) {
    if (memo.store_lineage != store.lineage() || memo.store_size != store.size()) return false;
    if (memo.store_serial == store.change_serial()) return true;
    for (std::size_t i = 0; i < memo.read.size(); ++i) {
        const std::uint32_t index = memo.read[i];
        if (store.changed_at(index) > memo.store_serial &&
            hit_fields_of(store.record_at(index)) != memo.read_fields[i]) {
            return false;
        }
    }
    memo.store_serial = store.change_serial();
    return true;
}

// The hover chain under the pointer, walked again only when the pointer
// moved, the frames shown changed, or a record the walk read changed what
// a hit test reads of it. Scripts change records at every drawn frame, but
// seldom those under the pointer.
const std::vector<std::string>& hover_chain(CanvasInputState& input, const FrameLayoutDag& store,
                                            const CanvasState& view, Vec2 at) {
    std::optional<HoverChainMemo>& memo = input.hover_memo;
    if (memo && memo->at.x == at.x && memo->at.y == at.y && memo->shown_generation == view.shown_generation &&
        hover_memo_holds(*memo, store)) {
        return memo->chain;
    }
    HoverChainMemo fresh;
    fresh.at = at;
    fresh.shown_generation = view.shown_generation;
    fresh.store_lineage = store.lineage();
    fresh.store_serial = store.change_serial();
    fresh.store_size = store.size();
    if (memo) {
        // The buffers of the last walk, reused.
        fresh.read = std::move(memo->read);
        fresh.read_fields = std::move(memo->read_fields);
        fresh.read.clear();
        fresh.read_fields.clear();
    }
    fresh.chain = frame_chain(store, view, at, ChainPropagation::Motion, &fresh.read);
    fresh.read_fields.reserve(fresh.read.size());
    for (const std::uint32_t index : fresh.read) fresh.read_fields.push_back(hit_fields_of(store.record_at(index)));
    memo = std::move(fresh);
    return memo->chain;
}

// Counts what reached the world, so that the VM is pumped only when
// anything other than a plain move was delivered.
struct Delivery {
    CanvasInputSink& sink;
    bool delivered = false;

    bool send(MouseEventKind kind, const std::optional<std::string>& frame, const std::string& button, float a,
              float b) {
        delivered = true;
        return sink.send_mouse_input(kind, frame, button, a, b);
    }
};

void update_hover(CanvasInputState& input, const std::vector<std::string>& now, Delivery& delivery) {
    std::vector<std::string> before;
    if (input.hover_top) before.push_back(*input.hover_top);
    before.insert(before.end(), input.hover_rest.begin(), input.hover_rest.end());
    if (before == now) return;
    for (const std::string& name : before) {
        if (!contains(now, name)) delivery.send(MouseEventKind::Leave, name, "", 0, 0);
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (!contains(before, now[i])) delivery.send(MouseEventKind::Enter, now[i], "", static_cast<float>(i), 0);
    }
    input.hover_top = now.empty() ? std::nullopt : std::optional(now.front());
    input.hover_rest.assign(now.begin() + (now.empty() ? 0 : 1), now.end());
}

// A text that draws a glyph once its colour codes, links and textures are
// taken out; white space alone draws none.
bool has_glyphs(const std::optional<std::string>& text) {
    return text && strip_text_markup(*text).find_first_not_of(" \t\r\n") != std::string::npos;
}

// The largest alpha the record's colour gives what it paints: a solid
// texture's own colour, the vertex colour and the gradient's corners.
float colour_alpha(const FrameRecord& record) {
    float alpha = record.vertex_color ? (*record.vertex_color)[3] : 1.0f;
    if (record.texture) {
        if (const auto* solid = std::get_if<TextureColor>(&*record.texture)) alpha *= solid->color[3];
    }
    if (record.gradient) {
        float corner = 0.0f;
        for (const Color& colour : *record.gradient) corner = std::max(corner, colour[3]);
        alpha *= corner;
    }
    return alpha;
}

// Whether the entry puts something of its own under the pointer: a region
// with a texture or a text that draws, or a frame that paints (a backdrop, a
// bar, a widget's text) or takes the mouse; in each case only while it and
// its parents are shown and its alpha, its colour's and its parents' leave
// something to see. A frame that does none of these is a holder of others,
// and the game's UI fills the screen with several (the world, its model
// scenes, a clear full-screen layer): the first such in front would hide
// everything of a lower stratum from the pick.
bool shows_itself(const FrameLayoutDag& store, const FrameRecord& record) {
    const bool paints = is_region_type(record.frame_type)
                            ? (record.texture.has_value() || has_glyphs(record.text)) && colour_alpha(record) > 0.0f
                            : record.mouse_enabled || record.backdrop.has_value() || record.status_bar.has_value() ||
                                  record.widget.has_value() || has_glyphs(record.text);
    return paints && effective_alpha(store, record.name) > 0.0f && frame_is_shown(store, record.name);
}

// The front-most entry under the pointer that shows itself; where none
// does, the front-most holder, so an empty frame can be picked where
// nothing is drawn.
void pick_for_inspector(CanvasInputState& input, const CanvasState& view, const FrameLayoutDag& store, bool over_screen,
                        Vec2 at) {
    if (!over_screen) return;
    input.inspect_hover.reset();
    for (auto it = view.paint_order.rbegin(); it != view.paint_order.rend(); ++it) {
        const FrameRecord* record = store.find(*it);
        if (record == nullptr) continue;
        const auto rect = view.last_layout.rects.find(*it);
        if (rect == view.last_layout.rects.end()) continue;
        const LayoutRect& r = rect->second;
        if (at.x < r.left || at.x > r.left + r.width || at.y < r.top || at.y > r.top + r.height) continue;
        if (!input.inspect_hover) input.inspect_hover = *it;
        if (shows_itself(store, *record)) {
            input.inspect_hover = *it;
            return;
        }
    }
}

}  // namespace

PointerInput read_pointer_input(const ImGuiIO& io, bool canvas_hovered, bool canvas_clicked) {
    PointerInput pointer;
    if (ImGui::IsMousePosValid(&io.MousePos)) pointer.position = Vec2{io.MousePos.x, io.MousePos.y};
    pointer.canvas_hovered = canvas_hovered;
    pointer.canvas_clicked = canvas_clicked;
    for (int i = 0; i < 3; ++i) {
        pointer.pressed[i] = io.MouseClicked[i];
        pointer.released[i] = io.MouseReleased[i];
        pointer.held[i] = io.MouseDown[i];
        pointer.clicked[i] =
            io.MouseReleased[i] && io.MouseDragMaxDistanceSqr[i] < io.MouseDragThreshold * io.MouseDragThreshold;
    }
    pointer.shift = io.KeyShift;
    pointer.delta = {io.MouseDelta.x, io.MouseDelta.y};
    pointer.ctrl = io.KeyCtrl;
    if (io.KeyCtrl) {
        pointer.zoom_factor = std::exp(io.MouseWheel * kWheelLinePoints / kZoomPointsPerE);
    } else {
        pointer.scroll = {io.MouseWheelH * kWheelLinePoints, io.MouseWheel * kWheelLinePoints};
    }
    pointer.raw_scroll_y = io.MouseWheel * kWheelLinePoints;
    pointer.clock = ImGui::GetTime();
    return pointer;
}

bool WorldInputSink::send_mouse_input(MouseEventKind kind, const std::optional<std::string>& frame,
                                      const std::string& button, float a, float b) {
    if (driven_.world == nullptr) return false;
    return lua::send_mouse_input(*driven_.world, mouse_event_name(kind), frame, button, a, b);
}

std::size_t WorldInputSink::move_moving_frames(double dx, double dy) {
    if (driven_.world == nullptr) return 0;
    return lua::move_moving_frames(*driven_.world, dx, dy);
}

void WorldInputSink::pump_vm() { driven_.live.pump(); }

const FrameRecord* topmost_frame_at(const FrameLayoutDag& store, const CanvasState& view, float x, float y,
                                    const std::vector<std::string>& skip) {
    return topmost_where(store, view, x, y, chain_filter(skip));
}

const FrameRecord* topmost_wheel_frame_at(const FrameLayoutDag& store, const CanvasState& view, float x, float y) {
    return topmost_where(store, view, x, y, wheel_filter);
}

namespace {

// One repaint's dispatch: where the pointer is and who hears of it.
struct Dispatch {
    CanvasInputState& input;
    CanvasState& view;
    const FrameLayoutDag& store;
    const PointerInput& pointer;
    const CanvasGeometry& geometry;
    Delivery& delivery;
    GestureSink* gestures = nullptr;
    bool transform_usable = false;
    bool canvas_hovered = false;
    bool over_screen = false;
    // The pointer in UI units while it is over the screen.
    Vec2 at;
};

// Dragging the view with the middle button, or the primary one outside the
// screen; then the wheel and the pinch, unless a frame takes the wheel.
void move_view(Dispatch& d) {
    CanvasInputState& input = d.input;
    CanvasState& view = d.view;
    const PointerInput& pointer = d.pointer;
    const CanvasGeometry& geometry = d.geometry;
    const CanvasTransform& transform = geometry.transform;
    if (d.canvas_hovered) {
        if (pointer.pressed[kMiddleButton]) {
            input.pan_button = PanButton::Middle;
        } else if (pointer.pressed[0] && !inside(geometry.screen_rect, *pointer.position)) {
            input.pan_button = PanButton::Primary;
        }
    }
    if (input.pan_button != PanButton::None) {
        if (pointer.delta.x != 0.0f || pointer.delta.y != 0.0f) pan_by(view, pointer.delta);
        const int button = input.pan_button == PanButton::Middle ? kMiddleButton : 0;
        if (!pointer.held[button]) {
            input.pan_button = PanButton::None;
            end_pan_drag(view);
        }
    }

    if (d.canvas_hovered) {
        if (std::fabs(pointer.zoom_factor - 1.0f) <= 0.0001f) {
            if (pointer.scroll.x != 0.0f || pointer.scroll.y != 0.0f) {
                const Vec2 wheel_at = d.transform_usable ? to_ui(transform, *pointer.position) : Vec2{};
                const bool frame_takes_it =
                    d.transform_usable && topmost_wheel_frame_at(d.store, view, wheel_at.x, wheel_at.y) != nullptr;
                if (!frame_takes_it) scroll_by(view, pointer.scroll, pointer.clock);
            }
        } else {
            zoom_at(view, pointer.zoom_factor, *pointer.position, geometry.canvas_rect.min, pointer.clock);
        }
    }
}

// A press of each button over the screen goes to the hovered frame and the
// frames the click propagates to, or clears the focus over empty space.
void start_presses(Dispatch& d, CanvasInputResult& result) {
    CanvasInputState& input = d.input;
    const PointerInput& pointer = d.pointer;
    const CanvasTransform& transform = d.geometry.transform;
    for (int button = 0; button < 3; ++button) {
        if (!pointer.pressed[button] || !d.over_screen) continue;
        const std::string name = kMouseButtonNames[button];
        result.focus_canvas = true;
        PointerPress press;
        press.button = button;
        press.press_position = *pointer.position;
        press.last_position = *pointer.position;
        press.target = input.hover_top;
        if (!press.target) {
            d.delivery.send(MouseEventKind::ClearFocus, std::nullopt, "", 0, 0);
            // Dragging empty screen space pans the canvas.
            if (button == 0) input.pan_button = PanButton::Primary;
        } else {
            d.delivery.send(MouseEventKind::Down, press.target, name, 0, 0);
            for (std::string& other : frame_chain(d.store, d.view, d.at, ChainPropagation::Clicks)) {
                if (other == *press.target) continue;
                d.delivery.send(MouseEventKind::Down, other, name, 0, 0);
                press.others.push_back(std::move(other));
            }
            if (d.gestures != nullptr) {
                slider_drag_to_pointer(d.store, d.view, *press.target, pointer.position->x, transform.origin_x,
                                       transform.zoom, *d.gestures);
                if (button == 0) {
                    const auto [selecting, anchor] = d.gestures->select_text(d.view, *press.target, pointer.position->x,
                                                                             transform, false, 0, pointer.shift);
                    press.selecting_text = selecting;
                    press.selection_anchor = anchor;
                }
            }
        }
        input.press = std::move(press);
    }
}

// The release of a press: "dragstop" and "up" after a drag, else "up" that
// says whether the pointer is still over the frame; the frames the press
// propagated to hear "up" too.
void release_press(Dispatch& d, const PointerPress& press) {
    const std::string name = kMouseButtonNames[press.button];
    if (press.target) {
        if (press.dragging) {
            d.delivery.send(MouseEventKind::DragStop, press.target, name, 0, 0);
            d.delivery.send(MouseEventKind::Up, press.target, name, 0, 0);
        } else {
            const FrameRecord* under = d.over_screen ? topmost_frame_at(d.store, d.view, d.at.x, d.at.y, {}) : nullptr;
            const bool over_target = under != nullptr && under->name == *press.target;
            d.delivery.send(MouseEventKind::Up, press.target, name, over_target ? 1.0f : 0.0f, 0);
        }
    }
    if (!press.others.empty()) {
        const std::vector<std::string> chain =
            d.over_screen ? frame_chain(d.store, d.view, d.at, ChainPropagation::Clicks) : std::vector<std::string>{};
        for (const std::string& other : press.others) {
            const bool clicked = !press.dragging && contains(chain, other);
            d.delivery.send(MouseEventKind::Up, other, name, clicked ? 1.0f : 0.0f, 0);
        }
    }
}

// The press in progress: drag start, moved frames, release.
void follow_press(Dispatch& d, CanvasInputSink& sink) {
    CanvasInputState& input = d.input;
    const PointerInput& pointer = d.pointer;
    const CanvasTransform& transform = d.geometry.transform;
    PointerPress press = std::move(*input.press);
    input.press.reset();
    const std::string name = kMouseButtonNames[press.button];
    const Vec2 position = pointer.position.value_or(press.last_position);
    if (press.target && press.button != kMiddleButton && !press.dragging && !press.drag_refused) {
        if (std::hypot(position.x - press.press_position.x, position.y - press.press_position.y) > kDragThreshold) {
            press.dragging = true;
            if (!d.delivery.send(MouseEventKind::DragStart, press.target, name, 0, 0)) {
                press.dragging = false;
                press.drag_refused = true;
            }
        }
    }
    if (press.target && d.transform_usable) {
        const float dx = (position.x - press.last_position.x) / transform.zoom;
        const float dy = (position.y - press.last_position.y) / transform.zoom;
        if (dx != 0.0f || dy != 0.0f) {
            if (sink.move_moving_frames(dx, -dy) > 0) d.delivery.delivered = true;
            if (d.gestures != nullptr) {
                slider_drag_to_pointer(d.store, d.view, *press.target, position.x, transform.origin_x, transform.zoom,
                                       *d.gestures);
                if (press.selecting_text) {
                    d.gestures->select_text(d.view, *press.target, position.x, transform, true, press.selection_anchor,
                                            pointer.shift);
                }
            }
        }
    }
    press.last_position = position;
    if (pointer.released[press.button]) {
        release_press(d, press);
    } else {
        input.press = std::move(press);
    }
}

}  // namespace

const char* mouse_event_name(MouseEventKind kind) {
    switch (kind) {
        case MouseEventKind::Move: return "move";
        case MouseEventKind::Enter: return "enter";
        case MouseEventKind::Leave: return "leave";
        case MouseEventKind::Down: return "down";
        case MouseEventKind::Up: return "up";
        case MouseEventKind::DragStart: return "dragstart";
        case MouseEventKind::DragStop: return "dragstop";
        case MouseEventKind::Wheel: return "wheel";
        case MouseEventKind::ClearFocus: return "clearfocus";
    }
    return "move";
}

CanvasInputResult dispatch_canvas_input(CanvasInputState& input, CanvasState& view, const FrameLayoutDag& store,
                                        bool inspect_mode, const PointerInput& pointer, const CanvasGeometry& geometry,
                                        CanvasInputSink& sink) {
    CanvasInputResult result;
    Delivery delivery{sink};
    const CanvasTransform& transform = geometry.transform;
    Dispatch d{input, view, store, pointer, geometry, delivery};
    d.transform_usable = std::isfinite(transform.zoom) && transform.zoom > 0.0f;

    // 1. Where the pointer is.
    d.canvas_hovered = pointer.position && pointer.canvas_hovered && inside(geometry.canvas_rect, *pointer.position);
    d.over_screen = d.canvas_hovered && d.transform_usable && inside(geometry.screen_rect, *pointer.position);
    d.at = d.over_screen ? to_ui(transform, *pointer.position) : Vec2{};
    const bool over_screen = d.over_screen;
    const Vec2 at = d.at;

    // 2, 3, 4. The view's own gestures.
    move_view(d);

    // 5, 6. The keyboard focus and the modifier keys, then the cursor
    // position in the client's convention (y up).
    KeySink* keys = sink.keys();
    bool keys_allowed = false;
    if (keys != nullptr) {
        keys_allowed = hand_over_keyboard_focus(input.focus_gains_seen, pointer.keyboard.canvas_focused, *keys,
                                                result.focus_canvas);
        if (deliver_modifiers(pointer.keyboard, over_screen, *keys)) delivery.delivered = true;
    }
    if (over_screen) sink.send_mouse_input(MouseEventKind::Move, std::nullopt, "", at.x, geometry.ui_height - at.y);

    // 7. Inspect mode picks a frame instead of handing input to the frames.
    if (inspect_mode) {
        pick_for_inspector(input, view, store, over_screen, at);
        if (pointer.canvas_clicked && input.inspect_hover) result.inspect_pick = input.inspect_hover;
        return result;
    }
    input.inspect_hover.reset();

    // 8. Hover, kept as it is during a drag.
    if (!input.press || !input.press->dragging) {
        static const std::vector<std::string> kNoChain;
        update_hover(input, over_screen ? hover_chain(input, store, view, at) : kNoChain, delivery);
    }

    // 9. The hyperlink under the pointer, left while a press drags.
    GestureSink* gestures = sink.gestures();
    d.gestures = gestures;
    if (gestures != nullptr) {
        std::optional<HoveredHyperlink> link;
        if (over_screen && (!input.press || !input.press->dragging)) link = gestures->hyperlink_at(view, at.x, at.y);
        if (update_hovered_link(input.hovered_link, std::move(link), *gestures)) delivery.delivered = true;
    }

    // 10. Presses.
    start_presses(d, result);

    // 11. The press in progress.
    if (input.press) follow_press(d, sink);

    // 12. Clicks on the hovered hyperlink.
    if (gestures != nullptr && click_hovered_link(input.hovered_link, pointer.clicked, *gestures)) {
        delivery.delivered = true;
    }

    // 13. The wheel reaches the frame under the pointer that takes it.
    if (over_screen && std::fabs(pointer.raw_scroll_y) > 0.5f && !pointer.ctrl) {
        if (const FrameRecord* frame = topmost_wheel_frame_at(store, view, at.x, at.y)) {
            delivery.send(MouseEventKind::Wheel, frame->name, "", pointer.raw_scroll_y > 0 ? 1.0f : -1.0f, 0);
        }
    }

    // 14. Keys and typed text, while the canvas holds the keyboard focus.
    if (keys != nullptr && keys_allowed && pointer.keyboard.canvas_focused && deliver_keys(pointer.keyboard, *keys)) {
        delivery.delivered = true;
    }

    // 15.
    if (delivery.delivered) sink.pump_vm();
    return result;
}

}  // namespace skv
