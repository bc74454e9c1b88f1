#include "skv/lua/frames/frame_bridge.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <tuple>
#include <utility>

#include "frames/frame_table_values.h"
#include "skv/frame_engine/anchor_order.h"
#include "vm/lua_stack_values.h"
#include "skv/lua/frames/frame_detail_sync.h"
#include "skv/lua/vm/lua_vm.h"
#include "skv/lua/world/diagnostics.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/host_contract.h"

namespace skv::lua {

using namespace frame_field;

namespace {

using namespace table_values;

constexpr std::string_view kDefaultSource = "LuaRuntime:1";
constexpr std::string_view kEngineSource = "Engine";
constexpr std::string_view kUIParent = "UIParent";
// What one frame read needs on the Lua stack at most at once.
constexpr int kReadStackSlots = 12;
// Blizzard's backdrop mixin keeps its description under this key, beside
// the frame table's own keys.
constexpr const char* kBackdropInfo = "backdropInfo";

int absolute(lua_State* L, int index) {
    return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1;
}

bool equals_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Runs `read` with t[key] on the stack top when it is a table; nothing otherwise.
template <class Read>
auto with_table_field(lua_State* L, int table, const char* key, Read&& read)
    -> std::optional<decltype(read(0))> {
    push_raw_field(L, table, key);
    std::optional<decltype(read(0))> result;
    if (lua_istable(L, -1)) result = read(lua_gettop(L));
    lua_pop(L, 1);
    return result;
}

std::optional<std::string> non_empty_string_field(lua_State* L, int table, const char* key) {
    auto text = string_field(L, table, key);
    if (text && text->empty()) return std::nullopt;
    return text;
}

// A drawn text: broken UTF-8 shows as U+FFFD rather than the text going
// missing.
std::optional<std::string> non_empty_text_field(lua_State* L, int table, const char* key) {
    auto text = drawn_text_field(L, table, key);
    if (text && text->empty()) return std::nullopt;
    return text;
}

std::array<float, 4> four_numbers(lua_State* L, int table, const char* key) {
    return with_table_field(L, table, key, [&](int t) { return numbers_at<4>(L, t, 0.0f); })
        .value_or(std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f});
}

std::optional<Color> colour_field(lua_State* L, int table, const char* key) {
    return with_table_field(L, table, key, [&](int t) { return colour_table_at(L, t); });
}

std::array<float, 4> tex_coord_table(lua_State* L, int t) {
    return {float_entry(L, t, 1).value_or(0.0f), float_entry(L, t, 2).value_or(1.0f),
            float_entry(L, t, 3).value_or(0.0f), float_entry(L, t, 4).value_or(1.0f)};
}

std::vector<std::string> sorted_string_keys(lua_State* L, int table, const char* key, bool truthy_only) {
    std::vector<std::string> keys;
    push_raw_field(L, table, key);
    if (lua_istable(L, -1)) {
        int t = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, t) != 0) {
            // Only string keys: a number key must not be converted in place
            // while next walks the table.
            if (lua_type(L, -2) == LUA_TSTRING && (!truthy_only || lua_toboolean(L, -1))) {
                if (auto name = string_at(L, -2)) keys.push_back(std::move(*name));
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<Anchor> read_points(lua_State* L, int table, const std::optional<std::string>& parent) {
    std::vector<Anchor> anchors;
    push_raw_field(L, table, kPoints);
    if (lua_istable(L, -1)) {
        int list = lua_gettop(L);
        for (int i = 1;; ++i) {
            lua_rawgeti(L, list, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            if (lua_istable(L, -1)) {
                int entry = lua_gettop(L);
                // { point, relativeTo, relativePoint, x, y }
                Anchor anchor;
                auto point = string_entry(L, entry, 1);
                anchor.point = point ? parse_anchor_point(*point) : AnchorPoint::Center;
                auto relative_to = string_entry(L, entry, 2);
                anchor.relative_to = relative_to ? std::move(*relative_to) : parent ? *parent : std::string(kUIParent);
                auto relative_point = string_entry(L, entry, 3);
                anchor.relative_point = relative_point ? parse_anchor_point(*relative_point) : anchor.point;
                anchor.x = float_entry(L, entry, 4).value_or(0.0f);
                anchor.y = float_entry(L, entry, 5).value_or(0.0f);
                anchors.push_back(std::move(anchor));
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return anchors;
}

TextStyle read_text_style(lua_State* L, int table, FrameType type) {
    TextStyle style;
    float text_scale = float_field(L, table, kTextScale).value_or(1.0f);
    if (!(text_scale > 0.0f)) text_scale = 1.0f;
    float size = 12.0f;
    with_table_field(L, table, kFont, [&](int font) {
        auto path = string_entry(L, font, 1);
        if (path && !path->empty()) style.font_path = std::move(*path);
        auto given = float_entry(L, font, 2);
        if (given && *given > 0.0f) size = *given;
        style.font_flags = string_entry(L, font, 3).value_or("");
        return true;
    });
    style.font_size = size * text_scale;
    auto justify_h = string_field(L, table, kJustifyH);
    style.justify_h = justify_h                       ? parse_justify_h(*justify_h)
                      : type == FrameType::EditBox ? JustifyH::Left
                                                   : JustifyH::Center;
    auto justify_v = string_field(L, table, kJustifyV);
    style.justify_v = justify_v ? parse_justify_v(*justify_v) : JustifyV::Middle;
    style.shadow_color = four_numbers(L, table, kShadowColor);
    style.shadow_offset = with_table_field(L, table, kShadowOffset, [&](int t) { return numbers_at<2>(L, t, 0.0f); })
                              .value_or(std::array<float, 2>{0.0f, 0.0f});
    style.spacing = float_field(L, table, kSpacing).value_or(0.0f);
    style.word_wrap = boolean_field(L, table, kWordWrap).value_or(true);
    style.max_lines =
        static_cast<std::uint32_t>(unsigned_field(L, table, kMaxLines, std::numeric_limits<std::uint32_t>::max())
                                       .value_or(0));
    style.text_insets = four_numbers(L, table, kTextInsets);
    return style;
}

// Calls fn(table) and hands the result to `read` when it is a table. An
// error raised by the call gives nothing.
template <class Read>
auto call_for_record(lua_State* L, int fn, int table, Read&& read) -> decltype(read(0)) {
    if (fn == 0 || !lua_checkstack(L, 3)) return std::nullopt;
    int top = lua_gettop(L);
    lua_pushvalue(L, fn);
    lua_pushvalue(L, table);
    decltype(read(0)) result;
    if (protected_call(L, 1, 1) && lua_istable(L, -1)) result = read(lua_gettop(L));
    lua_settop(L, top);
    return result;
}

std::optional<Placement> read_placement(lua_State* L, int r) {
    auto target = string_field(L, r, "target");
    if (!target) return std::nullopt;
    float a = float_field(L, r, "a").value_or(0.0f);
    float b = float_field(L, r, "b").value_or(0.0f);
    bool vertical = boolean_field(L, r, "vertical").value_or(false);
    auto kind = string_field(L, r, "kind").value_or("");
    auto point_field = [&](const char* key) {
        auto name = string_field(L, r, key);
        return name ? parse_anchor_point(*name) : AnchorPoint::Center;
    };
    if (kind == "bar") {
        return BarPlacement{std::move(*target), a, vertical, boolean_field(L, r, "reverse").value_or(false)};
    }
    if (kind == "line") {
        auto target2 = string_field(L, r, "target2");
        if (!target2) return std::nullopt;
        LinePlacement line;
        line.target = std::move(*target);
        line.a = a;
        line.b = b;
        line.point = point_field("point");
        line.target2 = std::move(*target2);
        line.c = float_field(L, r, "c").value_or(0.0f);
        line.d = float_field(L, r, "d").value_or(0.0f);
        line.point2 = point_field("point2");
        line.thickness = float_field(L, r, "thickness").value_or(1.0f);
        return line;
    }
    if (kind == "thumb") return ThumbPlacement{std::move(*target), a, vertical};
    if (kind == "scroll") return ScrollPlacement{std::move(*target), a, b};
    return std::nullopt;
}

constexpr std::uint64_t kMaxIndex = std::numeric_limits<std::uint64_t>::max();

std::optional<WidgetState> read_widget(lua_State* L, int r) {
    auto kind = string_field(L, r, "kind").value_or("");
    auto number = [&](const char* key) { return float_field(L, r, key).value_or(0.0f); };
    auto flag = [&](const char* key) { return boolean_field(L, r, key).value_or(false); };
    if (kind == "Slider") {
        SliderState slider;
        slider.min = number("min");
        slider.max = number("max");
        slider.value = number("value");
        slider.step = number("step");
        slider.obey_step = flag("obeyStep");
        slider.label = drawn_text_field(L, r, "label");
        slider.enabled = flag("enabled");
        return slider;
    }
    if (kind == "EditBox") {
        EditBoxState box;
        box.text = drawn_text_field(L, r, "text").value_or("");
        box.max_letters = static_cast<std::uint32_t>(
            unsigned_field(L, r, "maxLetters", std::numeric_limits<std::uint32_t>::max()).value_or(0));
        box.focus = flag("focus");
        box.numeric = flag("numeric");
        box.enabled = flag("enabled");
        box.cursor = unsigned_field(L, r, "cursor", kMaxIndex).value_or(0);
        auto from = unsigned_field(L, r, "highlightFrom", kMaxIndex);
        auto to = unsigned_field(L, r, "highlightTo", kMaxIndex);
        if (from && to && *from < *to) box.highlight = std::pair{*from, *to};
        if (auto colour = colour_field(L, r, "highlightColor")) box.highlight_color = *colour;
        return box;
    }
    if (kind == "ScrollBox") {
        ScrollBoxState box;
        box.total = unsigned_field(L, r, "total", kMaxIndex).value_or(0);
        box.first = unsigned_field(L, r, "first", kMaxIndex).value_or(0);
        box.pct = number("pct");
        with_table_field(L, r, "rows", [&](int rows) {
            for (int i = 1;; ++i) {
                lua_rawgeti(L, rows, i);
                if (lua_isnil(L, -1)) {
                    lua_pop(L, 1);
                    break;
                }
                int row = lua_gettop(L);
                if (lua_istable(L, row)) {
                    box.rows.push_back(ScrollBoxRow{string_field(L, row, "id").value_or(""),
                                                    drawn_text_field(L, row, "text").value_or(""),
                                                    boolean_field(L, row, "click").value_or(false)});
                }
                lua_pop(L, 1);
            }
            return true;
        });
        return box;
    }
    if (kind == "CheckButton") {
        return CheckButtonState{flag("checked"), drawn_text_field(L, r, "label"), flag("enabled")};
    }
    return std::nullopt;
}

std::optional<Backdrop> read_backdrop(lua_State* L, int table) {
    bool applied = boolean_field(L, table, kBackdropApplied).value_or(false);
    auto nine_slice = string_field(L, table, kNineSliceLayout);
    if (!applied && !nine_slice) return std::nullopt;
    Backdrop backdrop;
    backdrop.nine_slice_layout = std::move(nine_slice);
    with_table_field(L, table, kBackdropInfo, [&](int info) {
        with_table_field(L, info, "insets", [&](int insets) {
            backdrop.insets = {float_field(L, insets, "left").value_or(0.0f),
                               float_field(L, insets, "right").value_or(0.0f),
                               float_field(L, insets, "top").value_or(0.0f),
                               float_field(L, insets, "bottom").value_or(0.0f)};
            return true;
        });
        backdrop.bg_file = non_empty_string_field(L, info, "bgFile");
        backdrop.edge_file = non_empty_string_field(L, info, "edgeFile");
        backdrop.edge_size = float_field(L, info, "edgeSize").value_or(0.0f);
        backdrop.tile = boolean_field(L, info, "tile").value_or(false);
        backdrop.tile_size = float_field(L, info, "tileSize").value_or(0.0f);
        backdrop.tile_edge = boolean_field(L, info, "tileEdge").value_or(true);
        return true;
    });
    if (applied) {
        backdrop.backdrop_color = colour_field(L, table, kBackdropColor);
        backdrop.border_color = colour_field(L, table, kBackdropBorderColor);
    }
    return backdrop;
}

std::optional<TextureSource> read_texture_source(lua_State* L, int table) {
    if (auto file = non_empty_string_field(L, table, kTexture)) return TextureFile{std::move(*file)};
    if (auto atlas = non_empty_string_field(L, table, kAtlas)) return TextureAtlas{std::move(*atlas)};
    if (auto colour = colour_field(L, table, kColorTexture)) return TextureColor{*colour};
    return std::nullopt;
}

std::optional<std::array<float, 4>> read_tex_coords(lua_State* L, int table) {
    auto coords = with_table_field(L, table, kAnimTexCoord, [&](int t) { return tex_coord_table(L, t); });
    if (!coords) coords = with_table_field(L, table, kTexCoord, [&](int t) { return tex_coord_table(L, t); });
    auto offset = with_table_field(L, table, kAnimTexOffset, [&](int t) { return numbers_at<2>(L, t, 0.0f); });
    if (offset) {
        std::array<float, 4> shifted = coords.value_or(std::array<float, 4>{0.0f, 1.0f, 0.0f, 1.0f});
        shifted[0] += (*offset)[0];
        shifted[1] += (*offset)[0];
        shifted[2] += (*offset)[1];
        shifted[3] += (*offset)[1];
        coords = shifted;
    }
    return coords;
}

std::optional<AnimTransform> read_anim_transform(lua_State* L, int table) {
    return with_table_field(L, table, kAnimTransform, [&](int t) {
        AnimTransform transform;
        transform.offset_x = float_field(L, t, "offsetX").value_or(0.0f);
        transform.offset_y = float_field(L, t, "offsetY").value_or(0.0f);
        transform.scale_x = float_field(L, t, "scaleX").value_or(1.0f);
        transform.scale_y = float_field(L, t, "scaleY").value_or(1.0f);
        auto origin = string_field(L, t, "originPoint");
        transform.origin_point = origin ? parse_anchor_point(*origin) : AnchorPoint::Center;
        transform.origin_x = float_field(L, t, "originX").value_or(0.0f);
        transform.origin_y = float_field(L, t, "originY").value_or(0.0f);
        return transform;
    });
}

std::optional<std::array<Color, 4>> read_gradient(lua_State* L, int table) {
    auto gradient = with_table_field(L, table, kGradient, [&](int t) -> std::optional<std::array<Color, 4>> {
        auto orientation = string_entry(L, t, 1);
        lua_rawgeti(L, t, 2);
        lua_rawgeti(L, t, 3);
        std::optional<std::array<Color, 4>> corners;
        if (orientation && lua_istable(L, -2) && lua_istable(L, -1)) {
            Color min = colour_table_at(L, lua_gettop(L) - 1);
            Color max = colour_table_at(L, lua_gettop(L));
            if (*orientation == "HORIZONTAL") corners = std::array<Color, 4>{min, max, min, max};
            else corners = std::array<Color, 4>{max, max, min, min};
        }
        lua_pop(L, 2);
        return corners;
    });
    return gradient ? *gradient : std::nullopt;
}

std::optional<RadialState> read_radial(lua_State* L, int table) {
    auto percent = float_field(L, table, kAnimRadialPercent);
    auto radial = with_table_field(L, table, kRadialProgressBar, [&](int t) {
        RadialState state;
        state.percent = percent ? *percent : float_field(L, t, "percent").value_or(1.0f);
        state.start_offset = float_field(L, t, "startOffset").value_or(0.0f);
        state.end_offset = float_field(L, t, "endOffset");
        state.reverse = boolean_field(L, t, "reverse").value_or(false);
        return state;
    });
    if (!radial && percent) radial = RadialState{*percent, 0.0f, std::nullopt, false};
    return radial;
}

std::optional<std::array<float, 4>> read_alpha_gradient(lua_State* L, int table) {
    return with_table_field(L, table, kAlphaGradient, [&](int t) {
        std::array<float, 4> fades = numbers_at<4>(L, t, 0.0f);
        for (float& fade : fades) {
            if (!(fade >= 0.0f)) fade = 0.0f;
        }
        return fades;
    });
}

std::vector<std::string> read_masks(lua_State* L, int table) {
    std::vector<std::string> ids;
    push_raw_field(L, table, kMasks);
    if (lua_istable(L, -1)) {
        int list = lua_gettop(L);
        for (int i = 1;; ++i) {
            lua_rawgeti(L, list, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            if (auto id = read_mask_id(L, lua_gettop(L))) ids.push_back(std::move(*id));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return ids;
}

float read_desaturation(lua_State* L, int table) {
    auto amount = float_field(L, table, kDesaturation);
    float value = amount ? *amount : (boolean_field(L, table, kDesaturated).value_or(false) ? 1.0f : 0.0f);
    if (std::isnan(value)) return 0.0f;
    return std::clamp(value, 0.0f, 1.0f);
}

bool has_text_group(lua_State* L, int table, FrameType type) {
    return type == FrameType::FontString || type == FrameType::EditBox || table_field(L, table, kFont);
}

FrameStrata read_strata(lua_State* L, int table) {
    auto strata = string_field(L, table, kStrata);
    return strata ? parse_frame_strata(*strata) : FrameStrata::Medium;
}

std::uint32_t read_level(lua_State* L, int table) {
    return static_cast<std::uint32_t>(
        unsigned_field(L, table, kLevel, std::numeric_limits<std::uint32_t>::max()).value_or(1));
}

// Whether the bootstrap's placement function can answer for the table: it
// answers nil unless the table holds both ends of a line or the link to a
// scroll frame, a status bar or a slider.
bool may_have_placement(lua_State* L, int table) {
    return (present_field(L, table, kLineStart) && present_field(L, table, kLineEnd)) ||
           present_field(L, table, kScrollFrame) || present_field(L, table, kStatusBar) ||
           present_field(L, table, kThumbOf);
}

// Whether the placement function in `functions` may answer for the table:
// one of the program's own answers only where may_have_placement says.
bool placement_may_answer(lua_State* L, int table, BridgeFunctions functions) {
    return !functions.own_placement || may_have_placement(L, table);
}

void refresh_hidden_geometry(FrameRecord& record, lua_State* L, int table, BridgeFunctions functions) {
    FrameGeometry geometry = read_frame_geometry(L, table, functions);
    record.shown = false;
    record.parent = std::move(geometry.parent);
    record.anchors = std::move(geometry.anchors);
    record.width = geometry.width;
    record.height = geometry.height;
    record.scale = geometry.scale;
    record.ignore_parent_scale = geometry.ignore_parent_scale;
    record.placement = std::move(geometry.placement);
    record.clamp_insets = geometry.clamp_insets;
    record.strata = read_strata(L, table);
    record.level = read_level(L, table);
    record.collapses_layout = boolean_field(L, table, kCollapsesLayout).value_or(false);
    if (geometry.text) {
        record.text = std::move(geometry.text);
        record.text_style = std::move(geometry.text_style);
    } else if (record.frame_type == FrameType::FontString) {
        record.text.reset();
    }
}

}  // namespace

std::optional<FontStringText> read_font_string_text(lua_State* L, int table) {
    if (!lua_checkstack(L, kReadStackSlots)) return std::nullopt;
    table = absolute(L, table);
    auto type = string_field(L, table, kType);
    if (!type || !equals_ascii_case(*type, "FontString")) return std::nullopt;
    auto text = non_empty_text_field(L, table, kText);
    if (!text) return std::nullopt;
    return FontStringText{std::move(*text), read_text_style(L, table, FrameType::FontString)};
}

namespace {

// The geometry read before the placement function runs. A full read of
// the frame reads its text and text style later, so it asks for none here.
void read_geometry_before_placement(lua_State* L, int table, FrameGeometry& geometry, bool with_text) {
    geometry.parent = string_field(L, table, kParent);
    // A root's `_parent` still says "UIParent", and so does UIParent's own:
    // no frame is its own parent, and the root of the UI names none.
    if (geometry.parent && geometry.parent == string_field(L, table, kDagId)) geometry.parent.reset();
    geometry.anchors = read_points(L, table, geometry.parent);
    geometry.width = float_field(L, table, kWidth).value_or(0.0f);
    geometry.height = float_field(L, table, kHeight).value_or(0.0f);
    if (with_text) {
        if (auto text = read_font_string_text(L, table)) {
            geometry.text = std::move(text->text);
            geometry.text_style = std::move(text->style);
        }
    }
    geometry.scale = float_field(L, table, kScale).value_or(1.0f);
    geometry.ignore_parent_scale = boolean_field(L, table, kIgnoreParentScale).value_or(false);
}

std::optional<Placement> call_placement(lua_State* L, int table, int placement) {
    return call_for_record(L, placement, table, [&](int r) { return read_placement(L, r); });
}

// The geometry read after the placement function has run, which sees what
// it may have changed.
void read_geometry_after_placement(lua_State* L, int table, FrameGeometry& geometry) {
    if (boolean_field(L, table, kClamped).value_or(false)) geometry.clamp_insets = four_numbers(L, table, kClampInsets);
    if (boolean_field(L, table, kCollapsesLayout).value_or(false)) {
        geometry.collapsed = !boolean_field(L, table, kShown).value_or(true);
    }
}

}  // namespace

FrameGeometry read_frame_geometry(lua_State* L, int table, BridgeFunctions functions) {
    FrameGeometry geometry;
    if (!lua_checkstack(L, kReadStackSlots)) return geometry;
    table = absolute(L, table);
    if (functions.placement != 0) functions.placement = absolute(L, functions.placement);
    read_geometry_before_placement(L, table, geometry, true);
    if (placement_may_answer(L, table, functions)) {
        geometry.placement = call_placement(L, table, functions.placement);
    }
    read_geometry_after_placement(L, table, geometry);
    return geometry;
}

namespace {

void apply_geometry(FrameRecord& r, FrameGeometry&& geometry) {
    r.parent = std::move(geometry.parent);
    r.width = geometry.width;
    r.height = geometry.height;
    r.scale = geometry.scale;
    r.anchors = std::move(geometry.anchors);
    r.ignore_parent_scale = geometry.ignore_parent_scale;
    r.placement = std::move(geometry.placement);
    r.clamp_insets = geometry.clamp_insets;
}

// Where the frame sits among the others and how it is blended with them.
void read_stacking(FrameRecord& r, lua_State* L, int table) {
    r.strata = read_strata(L, table);
    r.level = read_level(L, table);
    auto layer = string_field(L, table, kDrawLayer);
    r.draw_layer = layer ? parse_draw_layer(*layer) : DrawLayer::Artwork;
    r.sub_level = static_cast<std::int8_t>(signed_field(L, table, kSubLevel, -128, 127).value_or(0));
    // An animation's alpha stands in for the frame's own while it plays.
    auto anim_alpha = float_field(L, table, kAnimAlpha);
    r.alpha = anim_alpha ? *anim_alpha : float_field(L, table, kAlpha).value_or(1.0f);
    r.ignore_parent_alpha = boolean_field(L, table, kIgnoreParentAlpha).value_or(false);
    r.alpha_gradient = read_alpha_gradient(L, table);
    r.collapses_layout = boolean_field(L, table, kCollapsesLayout).value_or(false);
    r.clips_children = boolean_field(L, table, kClipsChildren).value_or(false);
}

void read_mouse_input(FrameRecord& r, lua_State* L, int table) {
    auto flag = [&](const char* key) { return boolean_field(L, table, key).value_or(false); };
    r.mouse_enabled = flag(kMouseEnabled);
    r.mouse_wheel_enabled = flag(kMouseWheelEnabled);
    r.propagate_mouse_motion = flag(kPropagateMouseMotion);
    r.propagate_mouse_clicks = flag(kPropagateMouseClicks);
    r.hyperlinks_enabled = flag(kHyperlinksEnabled);
    r.propagate_hyperlinks_to_parent = flag(kPropagateHyperlinksToParent);
    r.highlight_locked = flag(kHighlightLocked);
    r.hit_insets = four_numbers(L, table, kHitInsets);
}

// A texture's image and everything that changes how it is drawn.
void read_texture_drawing(FrameRecord& r, lua_State* L, int table) {
    r.texture = read_texture_source(L, table);
    r.tex_coords = read_tex_coords(L, table);
    r.tex_quad = with_table_field(L, table, kTexQuad, [&](int t) { return numbers_at<8>(L, t, 0.0f); });
    // An animation's colour stands in for the texture's own while it plays.
    r.vertex_color = colour_field(L, table, kAnimVertexColor);
    if (!r.vertex_color) r.vertex_color = colour_field(L, table, kColor);
    r.gradient = read_gradient(L, table);
    r.desaturation = read_desaturation(L, table);
    auto blend = string_field(L, table, kBlendMode);
    r.additive_blend = blend && equals_ascii_case(*blend, "ADD");
    r.horiz_tile = boolean_field(L, table, kHorizTile).value_or(false);
    r.vert_tile = boolean_field(L, table, kVertTile).value_or(false);
    auto wrap_h_name = string_field(L, table, kWrapH);
    auto wrap_v_name = string_field(L, table, kWrapV);
    r.wrap_h = wrap_h_name ? parse_texture_wrap_mode(*wrap_h_name) : WrapMode::Clamp;
    r.wrap_v = wrap_v_name ? parse_texture_wrap_mode(*wrap_v_name) : WrapMode::Clamp;
    r.rotation = float_field(L, table, kRotation).value_or(0.0f) + float_field(L, table, kAnimRotation).value_or(0.0f);
    r.rotation_pivot = with_table_field(L, table, kRotationPivot, [&](int t) { return numbers_at<2>(L, t, 0.5f); })
                           .value_or(std::array<float, 2>{0.5f, 0.5f});
    r.radial = read_radial(L, table);
    r.mask_ids = read_masks(L, table);
    r.anim_transform = read_anim_transform(L, table);
}

std::optional<std::array<float, 3>> read_status_bar(lua_State* L, int table) {
    auto min = float_field(L, table, kSbMin);
    auto max = float_field(L, table, kSbMax);
    auto value = float_field(L, table, kSbVal);
    if (min && max && value) return std::array<float, 3>{*min, *max, *value};
    return std::nullopt;
}

// A global the bridge calls, with the registry key under which the
// bootstrap's own function is kept; only the key's address matters.
struct BridgeGlobal {
    const char* name;
    const char* own_key;
};

constexpr char kOwnSnapshotKey = 0;
constexpr char kOwnPlacementKey = 0;
constexpr BridgeGlobal kSnapshotGlobal{bootstrap_global::kWidgetSnapshot, &kOwnSnapshotKey};
constexpr BridgeGlobal kPlacementGlobal{bootstrap_global::kPlacementOf, &kOwnPlacementKey};

// Pushes the global when it is a function; its stack index (0 = none) and
// whether it is the bootstrap's own.
std::pair<int, bool> push_bridge_function(lua_State* L, const BridgeGlobal& global) {
    lua_pushstring(L, global.name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return {0, false};
    }
    lua_pushlightuserdata(L, const_cast<char*>(global.own_key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool own = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 1);
    return {lua_gettop(L), own};
}

// Whether the bootstrap's snapshot function can answer for the table: a
// type it snapshots in any letter case, a type that is neither nil nor a
// string (its text form may come from a metamethod), or a scroll box.
bool may_have_widget(lua_State* L, int table) {
    push_raw_field(L, table, kType);
    bool may = lua_type(L, -1) != LUA_TNIL;
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        const std::string_view type(text, length);
        may = equals_ascii_case(type, "EditBox") || equals_ascii_case(type, "CheckButton") ||
              equals_ascii_case(type, "Slider");
    }
    lua_pop(L, 1);
    return may || boolean_field(L, table, kIsScrollBox).value_or(false);
}

}  // namespace

void read_frame_table(FrameLayoutDag& store, lua_State* L, int table, BridgeFunctions functions,
                      bool hidden_geometry_only) {
    if (!lua_checkstack(L, kReadStackSlots)) return;
    table = absolute(L, table);
    if (functions.snapshot != 0) functions.snapshot = absolute(L, functions.snapshot);
    if (functions.placement != 0) functions.placement = absolute(L, functions.placement);

    auto id = string_field(L, table, kDagId);
    if (!id || id->empty()) return;
    bool shown = boolean_field(L, table, kShown).value_or(true);
    if (hidden_geometry_only && !shown) {
        if (FrameRecord* known = store.find(*id)) {
            refresh_hidden_geometry(*known, L, table, functions);
            return;
        }
    }

    FrameGeometry geometry;
    // Every field up to the snapshot function is read after the placement
    // function, as it left the table, so one walk of the table's keys
    // serves them all; the geometry other readers take before the call
    // would need a walk of its own, which costs more than it saves. The
    // bootstrap's own function changes nothing, so the walk that shows it
    // has nothing to answer serves as well.
    std::optional<CapturedFields> fields;
    if (functions.own_placement) {
        fields.emplace(L, table);
        if (may_have_placement(L, table)) {
            fields.reset();
            geometry.placement = call_placement(L, table, functions.placement);
            fields.emplace(L, table);
        }
    } else {
        geometry.placement = call_placement(L, table, functions.placement);
        fields.emplace(L, table);
    }
    auto creation_index = unsigned_field(L, table, kCreationIndex, kMaxIndex).value_or(0);
    auto type_name = string_field(L, table, kType);
    FrameType type = type_name ? parse_frame_type(*type_name) : FrameType::Frame;
    read_geometry_before_placement(L, table, geometry, false);
    read_geometry_after_placement(L, table, geometry);
    FrameRecord* record = store.find(*id);
    if (record == nullptr) {
        FrameRecord fresh = new_frame_record(*id, type, std::nullopt);
        fresh.source = string_field(L, table, kSource).value_or(std::string(kDefaultSource));
        record = &store.upsert(std::move(fresh));
    } else if (record->source == kEngineSource) {
        // The engine's own frames are declared again by the game's UI,
        // which then names where: the file an author can open.
        if (auto source = string_field(L, table, kSource); source && !source->empty()) record->source = std::move(*source);
    }
    {
        FrameRecord& r = *record;
        r.frame_type = type;
        r.shown = shown;
        r.creation_index = creation_index;
        apply_geometry(r, std::move(geometry));
        r.events = sorted_string_keys(L, table, kEvents, true);
        r.scripts = sorted_string_keys(L, table, kScripts, false);
        read_stacking(r, L, table);
        read_mouse_input(r, L, table);
        r.text = non_empty_text_field(L, table, kText);
        r.text_style = has_text_group(L, table, type) ? read_text_style(L, table, type) : std::optional<TextStyle>();
        read_texture_drawing(r, L, table);
        r.status_bar = read_status_bar(L, table);
        r.backdrop = read_backdrop(L, table);
    }
    FrameRecord& r = *record;
    if (functions.own_snapshot && !may_have_widget(L, table)) {
        r.widget.reset();
    } else {
        fields.reset();
        r.widget = call_for_record(L, functions.snapshot, table, [&](int w) { return read_widget(L, w); });
    }
    if (auto addon = string_field(L, table, kAddon)) r.addon = std::move(*addon);
}

void refresh_lua_answers(FrameLayoutDag& store, std::uint32_t index, lua_State* L, int table,
                         BridgeFunctions functions) {
    if (!lua_checkstack(L, kReadStackSlots)) return;
    table = absolute(L, table);
    if (functions.snapshot != 0) functions.snapshot = absolute(L, functions.snapshot);
    if (functions.placement != 0) functions.placement = absolute(L, functions.placement);
    const bool shown = store.record_at(index).shown;
    std::optional<Placement> placement;
    if (placement_may_answer(L, table, functions)) {
        placement = call_placement(L, table, functions.placement);
    }
    std::optional<WidgetState> widget;
    if (shown && (!functions.own_snapshot || may_have_widget(L, table))) {
        widget = call_for_record(L, functions.snapshot, table, [&](int w) { return read_widget(L, w); });
    }
    // Asked for only after the calls: nothing is held across Lua code.
    const FrameRecord& known = store.record_at(index);
    if (placement == known.placement && (!shown || widget == known.widget)) return;
    // Handing the record out for change drops its read mark, which still
    // holds for the fields.
    const std::uint64_t mark = store.read_mark(index);
    FrameRecord* record = store.find(known.name);
    if (record == nullptr) return;
    record->placement = std::move(placement);
    if (shown) record->widget = std::move(widget);
    store.set_read_mark(index, mark);
}

void mark_global_frame_changed(lua_State* L, const char* name) {
    if (!lua_checkstack(L, 3)) return;
    const int top = lua_gettop(L);
    lua_pushstring(L, bootstrap_global::kChangedFrames);
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -2) && lua_istable(L, -1)) {
        lua_pushvalue(L, -1);
        lua_rawget(L, -3);
        const bool was_marked = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        // The raw write passes the count by: a new mark counts as the
        // bootstrap's own writes do.
        if (!was_marked && lua_getmetatable(L, -1)) {
            lua_pushliteral(L, "count");
            lua_rawget(L, -2);
            if (lua_type(L, -1) == LUA_TNUMBER) {
                const double count = lua_tonumber(L, -1);
                lua_pushliteral(L, "count");
                lua_pushnumber(L, count + 1);
                lua_rawset(L, -4);
            }
        }
    }
    lua_settop(L, top);
}

std::optional<double> frame_mark_count(lua_State* L, int changed) {
    if (!lua_checkstack(L, 2) || !lua_istable(L, changed) || !lua_getmetatable(L, changed)) return std::nullopt;
    lua_pushliteral(L, "count");
    lua_rawget(L, -2);
    std::optional<double> count;
    if (lua_type(L, -1) == LUA_TNUMBER) count = lua_tonumber(L, -1);
    lua_pop(L, 2);
    return count;
}

namespace {

bool own_bridge_functions(BridgeFunctions functions) {
    return (functions.placement == 0 || functions.own_placement) && (functions.snapshot == 0 || functions.own_snapshot);
}

// Whether read_frame_table would call Lua code for the table (a placement
// or widget snapshot that is not the bootstrap's own, or one of its own
// that may answer for the table): its record then depends on more than
// the table's fields, so no mark or digest of the table can vouch for it.
bool frame_read_calls_lua(lua_State* L, int table, BridgeFunctions functions) {
    table = absolute(L, table);
    return (functions.placement != 0 && placement_may_answer(L, table, functions)) ||
           (functions.snapshot != 0 && (!functions.own_snapshot || may_have_widget(L, table)));
}

}  // namespace

BridgeFunctions push_bridge_functions(lua_State* L) {
    BridgeFunctions functions;
    if (!lua_checkstack(L, 3)) return functions;
    std::tie(functions.snapshot, functions.own_snapshot) = push_bridge_function(L, kSnapshotGlobal);
    std::tie(functions.placement, functions.own_placement) = push_bridge_function(L, kPlacementGlobal);
    return functions;
}

void note_own_bridge_functions(lua_State* L) {
    if (!lua_checkstack(L, 2)) return;
    for (const BridgeGlobal& global : {kSnapshotGlobal, kPlacementGlobal}) {
        lua_pushlightuserdata(L, const_cast<char*>(global.own_key));
        lua_pushstring(L, global.name);
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

namespace {

// Nested tables deeper than this, or more entries than this in all the
// nested tables of one frame, make a table that is not digested: such a
// table is read in full each time instead.
constexpr int kDigestDepth = 4;
constexpr int kDigestEntries = 4096;

std::uint64_t digest_mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// Eight bytes a step: the sync digests its share of the visible tables at
// every drawn frame, and their ids, names and anchor targets run to tens of
// bytes each.
std::uint64_t digest_of_text(const char* text, std::size_t length) {
    std::uint64_t hash = 0xcbf29ce484222325ULL ^ length;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= length; at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text + at, sizeof word);
        hash = (hash ^ word) * 0x9e3779b97f4a7c15ULL;
        hash ^= hash >> 29;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, text + at, length - at);
    hash = (hash ^ tail) * 0x9e3779b97f4a7c15ULL;
    return digest_mix(hash);
}

// What the read copies but the screen never shows: who made a frame, its
// name and id, the events and scripts it has, and what only decides where
// the pointer lands. The digest is the safety net for unmarked writes that
// would leave the screen wrong, and these fields (the event lists above
// all) were most of its cost.
constexpr std::array kUndrawnKeys = {kAddon,           kCreationIndex,        kEvents,
                                     kHitInsets,       kHyperlinksEnabled,    kMouseEnabled,
                                     kMouseWheelEnabled, kName,               kPropagateHyperlinksToParent,
                                     kPropagateMouseClicks, kPropagateMouseMotion, kScripts,
                                     kSource};


// Kinds of value, so that equal bits of different kinds differ.
enum DigestKind : std::uint64_t { kDigestNil = 1, kDigestFalse, kDigestTrue, kDigestNumber, kDigestText, kDigestFrame,
                                  kDigestTable, kDigestOpaque };

}  // namespace

// Strings are digested by their text, never by address: a string that a
// collection freed may come back at the same address with other text.
// Frame tables live as long as the world, and the read takes only their id.
// Functions and userdata are digested by kind alone: the read never looks
// into them.
struct FrameTableDigests::Walk {
    FrameTableDigests& digests;
    int entries = 0;

    std::optional<std::uint64_t> top_value(int depth) {
        lua_State* L = digests.L_;
        switch (lua_type(L, -1)) {
            case LUA_TNIL:
                return kDigestNil;
            case LUA_TBOOLEAN:
                return lua_toboolean(L, -1) ? kDigestTrue : kDigestFalse;
            case LUA_TNUMBER: {
                const double number = lua_tonumber(L, -1);
                std::uint64_t bits = 0;
                std::memcpy(&bits, &number, sizeof bits);
                return digest_mix(bits + kDigestNumber);
            }
            case LUA_TSTRING: {
                std::size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                return digest_mix(digest_of_text(text, length) + kDigestText);
            }
            case LUA_TTABLE:
                return table(lua_gettop(L), depth);
            default:
                return digest_mix(static_cast<std::uint64_t>(lua_type(L, -1)) + kDigestOpaque);
        }
    }

    std::optional<std::uint64_t> table(int t, int depth) {
        lua_State* L = digests.L_;
        if (depth > kDigestDepth || !lua_checkstack(L, 4)) return std::nullopt;
        lua_rawgeti(L, digests.keys_, digests.dag_id_slot_);
        lua_rawget(L, t);
        if (!lua_isnil(L, -1)) {
            const std::optional<std::uint64_t> id = top_value(depth + 1);
            lua_pop(L, 1);
            if (!id) return std::nullopt;
            return digest_mix(*id + kDigestFrame);
        }
        lua_pop(L, 1);
        std::uint64_t sum = kDigestTable;
        lua_pushnil(L);
        while (lua_next(L, t) != 0) {
            const std::optional<std::uint64_t> value = ++entries > kDigestEntries ? std::nullopt : top_value(depth + 1);
            if (!value) {
                lua_pop(L, 2);
                return std::nullopt;
            }
            lua_pop(L, 1);
            // Neither reading a string key nor a number key converts it, so
            // next can go on.
            std::uint64_t key = kDigestOpaque;
            if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
                key = top_value(depth + 1).value_or(kDigestOpaque);
            } else if (lua_type(L, -1) == LUA_TBOOLEAN) {
                key = lua_toboolean(L, -1) ? kDigestTrue : kDigestFalse;
            }
            sum += digest_mix(key * 0x9e3779b97f4a7c15ULL + *value);
        }
        return sum;
    }
};

// The registry key of the table of key strings: every drawn frame's sync
// digests, and making the strings anew hashed each one every time.
constexpr char kDigestKeysKey = 0;

FrameTableDigests::FrameTableDigests(lua_State* L) : L_(L) {
    static_assert(kAll.size() + 1 <= kSlots, "every drawn key needs a place for its text");
    if (!lua_checkstack(L, 4)) return;
    lua_pushlightuserdata(L, const_cast<char*>(&kDigestKeysKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const int keys = lua_gettop(L);
    if (lua_istable(L, keys)) {
        const int count = static_cast<int>(std::min<std::size_t>(lua_objlen(L, keys), kSlots));
        for (int slot = 1; slot <= count; ++slot) {
            lua_rawgeti(L, keys, slot);
            if (lua_type(L, -1) != LUA_TSTRING) {
                lua_pop(L, 1);
                return;
            }
            if (slot > 1) drawn_keys_[slot - 1] = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        key_count_ = count;
        dag_id_slot_ = 1;
        keys_ = keys;
        return;
    }
    lua_pop(L, 1);
    lua_createtable(L, static_cast<int>(kAll.size()) + 1, 0);
    lua_pushstring(L, kDagId);
    lua_rawseti(L, keys, ++key_count_);
    dag_id_slot_ = key_count_;
    auto add = [&](const char* key) {
        lua_pushstring(L, key);
        drawn_keys_[key_count_] = lua_tostring(L, -1);
        lua_rawseti(L, keys, ++key_count_);
    };
    for (const char* key : kAll) {
        const auto undrawn = [&](const char* other) { return std::strcmp(other, key) == 0; };
        if (std::strcmp(key, kDagId) != 0 && std::none_of(kUndrawnKeys.begin(), kUndrawnKeys.end(), undrawn)) {
            add(key);
        }
    }
    add(kBackdropInfo);
    lua_pushlightuserdata(L, const_cast<char*>(&kDigestKeysKey));
    lua_pushvalue(L, keys);
    lua_rawset(L, LUA_REGISTRYINDEX);
    keys_ = keys;
}

std::optional<std::uint64_t> FrameTableDigests::digest(int table, BridgeFunctions functions) {
    if (keys_ == 0 || !lua_checkstack(L_, kReadStackSlots)) return std::nullopt;
    table = absolute(L_, table);
    if (frame_read_calls_lua(L_, table, functions)) return std::nullopt;
    return fields_digest(table);
}

std::optional<std::uint64_t> FrameTableDigests::read_mark(int table, BridgeFunctions functions) {
    if (keys_ == 0 || !lua_checkstack(L_, kReadStackSlots)) return std::nullopt;
    table = absolute(L_, table);
    const bool asks = frame_read_calls_lua(L_, table, functions);
    if (asks && !own_bridge_functions(functions)) return std::nullopt;
    const std::optional<std::uint64_t> digest = fields_digest(table);
    if (!digest) return std::nullopt;
    return (*digest & ~std::uint64_t{1}) | (asks ? 1 : 2);
}

std::optional<std::uint64_t> FrameTableDigests::fields_digest(int table) {
    lua_State* L = L_;
    if (keys_ == 0 || dag_id_slot_ == 0 || !lua_checkstack(L, kReadStackSlots)) return std::nullopt;
    table = absolute(L, table);
    Walk walk{*this};
    std::uint64_t sum = 0;
    // Each drawn key is looked up rather than every key of the table
    // walked: the frames of templates with mixins carry scores of methods
    // and fields the screen never reads, and a step of next costs a look-up
    // of its own.
    for (int slot = dag_id_slot_ + 1; slot <= key_count_; ++slot) {
        lua_rawgeti(L, keys_, slot);
        lua_rawget(L, table);
        if (!lua_isnil(L, -1)) {
            const std::optional<std::uint64_t> value = walk.top_value(1);
            if (!value) {
                lua_pop(L, 1);
                return std::nullopt;
            }
            // The key strings stay anchored while the scope lives, so
            // their addresses name them.
            const auto key = reinterpret_cast<std::uintptr_t>(drawn_keys_[slot - 1]);
            sum += digest_mix(key * 0x9e3779b97f4a7c15ULL + *value);
        }
        lua_pop(L, 1);
    }
    return sum == 0 ? 1 : sum;
}

namespace {

// Pushes the raw global when it is a table; answers its stack index, 0 when
// it is not (nothing is pushed then).
int push_table_global(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) return lua_gettop(L);
    lua_pop(L, 1);
    return 0;
}

void clear_change_mark(lua_State* L, int changed, int frame) {
    lua_pushvalue(L, frame);
    lua_pushnil(L);
    lua_rawset(L, changed);
}

// Reads every frame of the frame list at `frames` into the store, in
// creation order; answers the list's length. With `calling_lua`, notes the
// positions of the frames whose read calls Lua code.
int read_every_frame(World& world, FrameLayoutDag& store, int frames, BridgeFunctions functions,
                     std::vector<int>* calling_lua) {
    lua_State* L = world.state();
    InternedKeys keys(L);
    ScriptDeadline deadline(world.vm());
    for (int i = 1;; ++i) {
        lua_rawgeti(L, frames, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return i - 1;
        }
        if (lua_istable(L, -1)) {
            const int frame = lua_gettop(L);
            read_frame_table(store, L, frame, functions, false);
            if (calling_lua && frame_read_calls_lua(L, frame, functions)) calling_lua->push_back(i);
        }
        lua_pop(L, 1);
    }
}

}  // namespace

void lay_out_message_frames(World& world, bool visible_only) {
    lua_State* L = world.state();
    if (!lua_checkstack(L, 2)) return;
    const int top = lua_gettop(L);
    if (push_global_function(L, bootstrap_global::kLayOutMessageFrames)) {
        lua_pushboolean(L, visible_only ? 1 : 0);
        ScriptDeadline deadline(world.vm());
        // A frame whose layout fails keeps the lines it had, and is not
        // tried again until its messages change; the read goes on.
        if (LuaResult<void> laid = protected_call(L, 1, 0); !laid) {
            report_host_call_error(world, bootstrap_global::kLayOutMessageFrames, laid.error());
        }
    }
    lua_settop(L, top);
}

void sync_frames_from_lua(World& world, FrameLayoutDag& store) {
    lay_out_message_frames(world, false);
    lua_State* L = world.state();
    if (!lua_checkstack(L, 4)) return;
    const int top = lua_gettop(L);
    const int frames = push_table_global(L, bootstrap_global::kFrames);
    if (frames != 0) read_every_frame(world, store, frames, push_bridge_functions(L), nullptr);
    lua_settop(L, top);
}

Result<std::size_t, AnchorError> order_frames_by_anchors(World& world, const FrameLayoutDag& builtin) {
    // Each frame's name and its anchors' targets as a read of every frame
    // would copy them into the store: the engine's own frames first, then
    // the frame list in creation order, a later table of a name standing
    // for the earlier one. The texts go into one buffer, each frame's
    // targets into one list: a record, or a string, of every frame of
    // Blizzard's UI would cost the check more in fresh memory than reading
    // them does.
    std::string texts;
    struct Text {
        std::size_t at = 0, size = 0;
    };
    const auto keep = [&](std::string_view text) {
        texts.append(text);
        return Text{texts.size() - text.size(), text.size()};
    };
    struct Frame {
        Text name;
        std::uint32_t first_target = 0, targets = 0;
    };
    std::vector<Frame> read;
    std::vector<Text> targets;
    const auto take = [&](std::string_view name, const std::vector<Anchor>& anchors) {
        Frame frame{keep(name), static_cast<std::uint32_t>(targets.size()), static_cast<std::uint32_t>(anchors.size())};
        for (const Anchor& anchor : anchors) targets.push_back(keep(anchor.relative_to));
        read.push_back(frame);
    };
    for (const auto& [name, record] : builtin.frames()) take(name, record.anchors);
    lua_State* L = world.state();
    if (lua_checkstack(L, kReadStackSlots + 4)) {
        const int top = lua_gettop(L);
        const int frames = push_table_global(L, bootstrap_global::kFrames);
        if (frames != 0) {
            BridgeFunctions functions = push_bridge_functions(L);
            if (functions.placement != 0) functions.placement = absolute(L, functions.placement);
            InternedKeys keys(L);
            ScriptDeadline deadline(world.vm());
            for (int i = 1;; ++i) {
                lua_rawgeti(L, frames, i);
                if (lua_isnil(L, -1)) break;
                if (lua_istable(L, -1)) {
                    const int frame = lua_gettop(L);
                    auto id = string_field(L, frame, kDagId);
                    if (id && !id->empty()) {
                        // The full read reads the fields after the placement
                        // function; the bootstrap's own changes none of them.
                        if (!functions.own_placement) (void)call_placement(L, frame, functions.placement);
                        // The parent and the points, as the geometry's read takes them.
                        std::optional<std::string> parent = string_field(L, frame, kParent);
                        if (parent && parent == id) parent.reset();
                        take(*id, read_points(L, frame, parent));
                    }
                }
                lua_pop(L, 1);
            }
        }
        lua_settop(L, top);
    }
    const auto view = [&](Text text) { return std::string_view(texts).substr(text.at, text.size); };
    // The last read of each name stands.
    std::vector<std::uint32_t> by_name(read.size());
    std::iota(by_name.begin(), by_name.end(), 0u);
    std::stable_sort(by_name.begin(), by_name.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return view(read[a].name) < view(read[b].name); });
    AnchorGraph graph;
    for (std::size_t i = 0; i < by_name.size(); ++i) {
        if (i + 1 < by_name.size() && view(read[by_name[i]].name) == view(read[by_name[i + 1]].name)) continue;
        const Frame& frame = read[by_name[i]];
        graph.names.push_back(view(frame.name));
        for (std::uint32_t t = 0; t < frame.targets; ++t) graph.targets.push_back(view(targets[frame.first_target + t]));
        graph.first_target.push_back(static_cast<std::uint32_t>(graph.targets.size()));
    }
    auto ordered = order_by_anchors(graph);
    if (!ordered) return unexpected(ordered.error());
    return ordered->size();
}

std::optional<FrameReadPoint> sync_frames_and_clear_marks(World& world, FrameLayoutDag& store) {
    lay_out_message_frames(world, false);
    lua_State* L = world.state();
    if (!lua_checkstack(L, 8)) return std::nullopt;
    const int top = lua_gettop(L);
    const int frames = push_table_global(L, bootstrap_global::kFrames);
    const int changed = push_table_global(L, bootstrap_global::kChangedFrames);
    if (frames == 0) {
        lua_settop(L, top);
        return std::nullopt;
    }
    const BridgeFunctions functions = push_bridge_functions(L);
    const bool own = own_bridge_functions(functions);
    FrameReadPoint point;
    point.frame_count = read_every_frame(world, store, frames, functions, own ? &point.calling_lua : nullptr);
    world.forget_visible_sync();
    if (changed != 0) {
        // Clearing a present key keeps the traversal valid.
        lua_pushnil(L);
        while (lua_next(L, changed) != 0) {
            lua_pop(L, 1);
            clear_change_mark(L, changed, lua_gettop(L));
        }
    }
    lua_settop(L, top);
    if (changed == 0 || !own) return std::nullopt;
    return point;
}

bool sync_frames_changed_since(World& world, FrameLayoutDag& store, const FrameReadPoint& since) {
    lay_out_message_frames(world, false);
    lua_State* L = world.state();
    if (!lua_checkstack(L, 8)) return false;
    const int top = lua_gettop(L);
    const int frames = push_table_global(L, bootstrap_global::kFrames);
    const int changed = push_table_global(L, bootstrap_global::kChangedFrames);
    const BridgeFunctions functions = push_bridge_functions(L);
    if (frames == 0 || changed == 0 || !own_bridge_functions(functions)) {
        lua_settop(L, top);
        return false;
    }
    world.forget_visible_sync();
    InternedKeys keys(L);
    ScriptDeadline deadline(world.vm());
    // The new frames first and in creation order, so that their records are
    // added in the order a read of every frame adds them.
    for (int i = since.frame_count + 1;; ++i) {
        lua_rawgeti(L, frames, i);
        if (lua_isnil(L, -1)) break;
        if (lua_istable(L, -1)) {
            const int frame = lua_gettop(L);
            read_frame_table(store, L, frame, functions, false);
            clear_change_mark(L, changed, frame);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushnil(L);
    while (lua_next(L, changed) != 0) {
        lua_pop(L, 1);
        const int frame = lua_gettop(L);
        if (lua_istable(L, frame)) read_frame_table(store, L, frame, functions, false);
        clear_change_mark(L, changed, frame);
    }
    for (const int position : since.calling_lua) {
        lua_rawgeti(L, frames, position);
        if (lua_istable(L, -1)) read_frame_table(store, L, lua_gettop(L), functions, false);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return true;
}

void read_frame_list(FrameLayoutDag& store, lua_State* L, int list) {
    if (!lua_istable(L, list)) return;
    const int top = lua_gettop(L);
    const BridgeFunctions functions = push_bridge_functions(L);
    const int count = static_cast<int>(lua_objlen(L, list));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, list, i);
        if (lua_istable(L, -1)) read_frame_table(store, L, lua_gettop(L), functions, false);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

std::function<void(lua_State*, int)> frame_list_reader(std::function<FrameLayoutDag&()> store) {
    return [store = std::move(store)](lua_State* L, int list) { read_frame_list(store(), L, list); };
}

}  // namespace skv::lua
