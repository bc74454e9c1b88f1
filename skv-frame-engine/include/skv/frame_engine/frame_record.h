#pragma once
// The frame engine's copy of one frame, texture or font string of the Lua
// world, with the enumerations it is described by and the parsers that turn
// the client's names into them. Records are plain data; the store owns them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "skv/frame_engine/heap_optional.h"

namespace skv {

enum class AnchorPoint : std::uint8_t {
    TopLeft = 0,
    Top = 1,
    TopRight = 2,
    Left = 3,
    Center = 4,
    Right = 5,
    BottomLeft = 6,
    Bottom = 7,
    BottomRight = 8,
};

enum class FrameStrata : std::uint8_t {
    World = 0,
    Background = 1,
    Low = 2,
    Medium = 3,
    High = 4,
    Dialog = 5,
    Fullscreen = 6,
    FullscreenDialog = 7,
    Tooltip = 8,
};

enum class FrameType : std::uint8_t {
    Frame = 0,
    Button = 1,
    StatusBar = 2,
    Texture = 3,
    FontString = 4,
    Minimap = 5,
    ScrollingMessageFrame = 6,
    EditBox = 7,
    CheckButton = 8,
    Slider = 9,
    ScrollFrame = 10,
    MaskTexture = 11,
};

enum class DrawLayer : std::uint8_t { Background = 0, Border = 1, Artwork = 2, Overlay = 3, Highlight = 4 };
enum class JustifyH : std::uint8_t { Left = 0, Center = 1, Right = 2 };
enum class JustifyV : std::uint8_t { Top = 0, Middle = 1, Bottom = 2 };
enum class WrapMode : std::uint8_t {
    Clamp = 0,
    ClampToBlackAdditive = 1,
    ClampToWhite = 2,
    Repeat = 3,
    Mirror = 4,
};

// Red, green, blue, alpha.
using Color = std::array<float, 4>;
// Left, right, top, bottom.
using Insets = std::array<float, 4>;

struct Anchor {
    AnchorPoint point = AnchorPoint::Center;
    std::string relative_to;
    AnchorPoint relative_point = AnchorPoint::Center;
    // In the frame's own units before scale, y positive upwards as the
    // client's API has it.
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const Anchor&) const = default;
};

struct TextStyle {
    // Absent when the client named no font (or an empty one): the text code
    // then uses its default font.
    std::optional<std::string> font_path;
    std::string font_flags;
    // Already multiplied by the text scale.
    float font_size = 12.0f;
    float spacing = 0.0f;
    // 0 = no limit.
    std::uint32_t max_lines = 0;
    bool word_wrap = true;
    JustifyH justify_h = JustifyH::Center;
    JustifyV justify_v = JustifyV::Middle;
    Color shadow_color = {0.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, 2> shadow_offset = {0.0f, 0.0f};
    Insets text_insets = {0.0f, 0.0f, 0.0f, 0.0f};

    bool operator==(const TextStyle&) const = default;
};

// The regions that the engine places itself instead of by anchors.
struct LinePlacement {
    std::string target;
    float a = 0.0f;
    float b = 0.0f;
    AnchorPoint point = AnchorPoint::Center;
    std::string target2;
    float c = 0.0f;
    float d = 0.0f;
    AnchorPoint point2 = AnchorPoint::Center;
    float thickness = 1.0f;

    bool operator==(const LinePlacement&) const = default;
};
struct ScrollPlacement {
    std::string target;
    // Horizontal and vertical scroll.
    float a = 0.0f;
    float b = 0.0f;

    bool operator==(const ScrollPlacement&) const = default;
};
struct BarPlacement {
    std::string target;
    float fraction = 0.0f;
    bool vertical = false;
    bool reverse = false;

    bool operator==(const BarPlacement&) const = default;
};
struct ThumbPlacement {
    std::string target;
    float fraction = 0.0f;
    bool vertical = false;

    bool operator==(const ThumbPlacement&) const = default;
};
using Placement = std::variant<LinePlacement, ScrollPlacement, BarPlacement, ThumbPlacement>;

struct TextureFile {
    std::string path;
};
struct TextureAtlas {
    std::string name;
};
struct TextureColor {
    Color color = {1.0f, 1.0f, 1.0f, 1.0f};
};
using TextureSource = std::variant<TextureFile, TextureAtlas, TextureColor>;

struct AnimTransform {
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float origin_x = 0.0f;
    float origin_y = 0.0f;
    AnchorPoint origin_point = AnchorPoint::Center;
};

struct RadialState {
    float percent = 1.0f;
    float start_offset = 0.0f;
    std::optional<float> end_offset;
    bool reverse = false;
};

struct Backdrop {
    std::optional<std::string> bg_file;
    std::optional<std::string> edge_file;
    std::optional<std::string> nine_slice_layout;
    Insets insets = {0.0f, 0.0f, 0.0f, 0.0f};
    std::optional<Color> backdrop_color;
    std::optional<Color> border_color;
    float edge_size = 0.0f;
    float tile_size = 0.0f;
    bool tile = false;
    bool tile_edge = true;
};

struct EditBoxState {
    std::string text;
    std::uint32_t max_letters = 0;
    bool focus = false;
    bool numeric = false;
    bool enabled = false;
    std::uint64_t cursor = 0;
    // From, to; present only when from < to.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> highlight;
    Color highlight_color = {1.0f, 1.0f, 1.0f, 0.35f};
    bool operator==(const EditBoxState&) const = default;
};
struct CheckButtonState {
    bool checked = false;
    std::optional<std::string> label;
    bool enabled = false;
    bool operator==(const CheckButtonState&) const = default;
};
struct SliderState {
    float min = 0.0f;
    float max = 0.0f;
    float value = 0.0f;
    float step = 0.0f;
    bool obey_step = false;
    std::optional<std::string> label;
    bool enabled = false;
    bool operator==(const SliderState&) const = default;
};
struct ScrollBoxRow {
    std::string id;
    std::string text;
    bool click = false;
    bool operator==(const ScrollBoxRow&) const = default;
};
struct ScrollBoxState {
    std::uint64_t total = 0;
    std::uint64_t first = 0;
    float pct = 0.0f;
    std::vector<ScrollBoxRow> rows;
    bool operator==(const ScrollBoxState&) const = default;
};
using WidgetState = std::variant<EditBoxState, CheckButtonState, SliderState, ScrollBoxState>;

struct FrameRecord {
    // Identity and tree.
    std::string name;
    FrameType frame_type = FrameType::Frame;
    std::optional<std::string> parent;

    // Geometry, first after the name: layout reads these for every frame
    // of a pass, and keeping them together keeps that to a few cache lines.
    std::vector<Anchor> anchors;
    // 0 = not set.
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    bool ignore_parent_scale = false;
    HeapOptional<Placement> placement;
    // Present exactly when the frame is clamped to the screen.
    std::optional<Insets> clamp_insets;
    bool collapses_layout = false;
    bool shown = true;
    Insets hit_insets = {0.0f, 0.0f, 0.0f, 0.0f};

    // Identity, continued.
    // file:line of the definition that made the frame.
    std::string source;
    std::optional<std::string> addon;
    std::uint64_t creation_index = 0;

    // Visibility, order and transparency (shown is above).
    FrameStrata strata = FrameStrata::Medium;
    std::uint32_t level = 1;
    DrawLayer draw_layer = DrawLayer::Artwork;
    std::int8_t sub_level = 0;
    float alpha = 1.0f;
    bool ignore_parent_alpha = false;
    std::optional<std::array<float, 4>> alpha_gradient;
    bool clips_children = false;

    // Input and hyperlinks.
    bool mouse_enabled = false;
    bool mouse_wheel_enabled = false;
    bool propagate_mouse_motion = false;
    bool propagate_mouse_clicks = false;
    bool hyperlinks_enabled = false;
    bool propagate_hyperlinks_to_parent = false;
    bool highlight_locked = false;

    // Scripts and events.
    std::vector<std::string> events;
    std::vector<std::string> scripts;

    // Text: never an empty string, absent instead.
    std::optional<std::string> text;
    HeapOptional<TextStyle> text_style;

    // Texture and look.
    std::optional<TextureSource> texture;
    // Left, right, top, bottom.
    std::optional<std::array<float, 4>> tex_coords;
    HeapOptional<std::array<float, 8>> tex_quad;
    std::optional<Color> vertex_color;
    // Top-left, top-right, bottom-left, bottom-right.
    HeapOptional<std::array<Color, 4>> gradient;
    float desaturation = 0.0f;
    float rotation = 0.0f;
    std::array<float, 2> rotation_pivot = {0.5f, 0.5f};
    WrapMode wrap_h = WrapMode::Clamp;
    WrapMode wrap_v = WrapMode::Clamp;
    bool horiz_tile = false;
    bool vert_tile = false;
    bool additive_blend = false;
    std::vector<std::string> mask_ids;
    std::optional<RadialState> radial;
    HeapOptional<AnimTransform> anim_transform;
    // Min, max, value.
    std::optional<std::array<float, 3>> status_bar;
    HeapOptional<Backdrop> backdrop;
    HeapOptional<WidgetState> widget;
};

// A record with every member at its default.
FrameRecord new_frame_record(std::string name, FrameType frame_type, std::optional<std::string> parent);

// Textures, font strings and mask textures; every other type is a frame.
bool is_region_type(FrameType type);

// The names as the client writes them ("TOPLEFT", "FULLSCREEN_DIALOG",
// "ScrollingMessageFrame"); they are also the display names.
std::string_view anchor_point_name(AnchorPoint point);
std::string_view frame_strata_name(FrameStrata strata);
std::string_view frame_type_name(FrameType type);
std::string_view draw_layer_name(DrawLayer layer);

// The parsers trim Unicode white space, fold ASCII case and give a fixed
// default for every name they don't know; none fails.
AnchorPoint parse_anchor_point(std::string_view text);
FrameStrata parse_frame_strata(std::string_view text);
FrameType parse_frame_type(std::string_view text);
DrawLayer parse_draw_layer(std::string_view text);
JustifyH parse_justify_h(std::string_view text);
JustifyV parse_justify_v(std::string_view text);
WrapMode parse_texture_wrap_mode(std::string_view text);

// Left, top, width, height in UI units, y growing downwards.
struct ScreenRect {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
};

ScreenPoint anchor_point_position(const ScreenRect& rect, AnchorPoint point);

// "TOPLEFT -> UIParent:TOPLEFT (16, -16)": offsets rounded to whole units.
std::string format_anchor(const Anchor& anchor);

}  // namespace skv
