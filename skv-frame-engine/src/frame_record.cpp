/*
 * Turns the enums of a frame record into text and back, starts new records, and places and prints
 * anchors. The name functions index the name tables with the enum value, and three of the parsers
 * turn the position of a match back into the enum. Parsing trims the text, compares it without
 * regard to ASCII case and falls back to a default, so unknown or empty text is not an error.
 * Nothing here keeps state between calls.
 */
#include "skv/frame_engine/frame_record.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <array>

#include "skv/core/unicode_text.h"

namespace skv {

namespace {

// A name's position is its enum value in both directions, so the order must follow the enum. It is
// also a grid of three by three read row by row, which anchor_point_position relies on.
constexpr std::array<std::string_view, 9> kAnchorPointNames = {
    "TOPLEFT", "TOP", "TOPRIGHT", "LEFT", "CENTER", "RIGHT", "BOTTOMLEFT", "BOTTOM", "BOTTOMRIGHT"};
constexpr std::array<std::string_view, 9> kStrataNames = {
    "WORLD", "BACKGROUND", "LOW", "MEDIUM", "HIGH", "DIALOG", "FULLSCREEN", "FULLSCREEN_DIALOG", "TOOLTIP"};
constexpr std::array<std::string_view, 12> kFrameTypeNames = {
    "Frame",         "Button",      "StatusBar", "Texture", "FontString",  "Minimap", "ScrollingMessageFrame",
    "EditBox",       "CheckButton", "Slider",    "ScrollFrame", "MaskTexture"};
constexpr std::array<std::string_view, 5> kDrawLayerNames = {"BACKGROUND", "BORDER", "ARTWORK", "OVERLAY",
                                                             "HIGHLIGHT"};

// The name trimmed of Unicode white space. A full sync parses several
// names of every frame, and almost all of them start and end with a
// visible ASCII character, which no white space is, so they skip the
// character-class look-ups of a real trim.
std::string_view trimmed_name(std::string_view text) {
    // The bytes of a multi-byte character fail this test whether char is signed (they are
    // negative) or unsigned (they exceed 0x7F), so names that start or end with one take the full
    // trim.
    const auto visible_ascii = [](char c) { return c > ' ' && c < 0x7F; };
    if (!text.empty() && visible_ascii(text.front()) && visible_ascii(text.back())) return text;
    return unicode::trim(text);
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the names are equal with their ASCII letters in one case.
bool same_folded(std::string_view a, std::string_view b) {
    // Without this "TOP" would match the start of "TOPLEFT", and a shorter b would be read past
    // its end.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

}  // namespace

FrameRecord new_frame_record(std::string name, FrameType frame_type, std::optional<std::string> parent) {
    FrameRecord record;
    record.name = std::move(name);
    record.frame_type = frame_type;
    record.parent = std::move(parent);
    return record;
}

// owning_frame in the store uses this to decide whether a record stands for itself or for its
// parent.
bool is_region_type(FrameType type) {
    return type == FrameType::Texture || type == FrameType::FontString || type == FrameType::MaskTexture;
}

// The index is not checked, so the value must be one the table covers. The view refers to a string
// literal and stays valid for the whole run.
std::string_view anchor_point_name(AnchorPoint point) { return kAnchorPointNames[static_cast<std::size_t>(point)]; }
std::string_view frame_strata_name(FrameStrata strata) { return kStrataNames[static_cast<std::size_t>(strata)]; }
std::string_view frame_type_name(FrameType type) { return kFrameTypeNames[static_cast<std::size_t>(type)]; }
std::string_view draw_layer_name(DrawLayer layer) { return kDrawLayerNames[static_cast<std::size_t>(layer)]; }

AnchorPoint parse_anchor_point(std::string_view text) {
    const std::string_view name = trimmed_name(text);
    for (std::size_t i = 0; i < kAnchorPointNames.size(); ++i) {
        if (same_folded(name, kAnchorPointNames[i])) return static_cast<AnchorPoint>(i);
    }
    return AnchorPoint::Center;
}

FrameStrata parse_frame_strata(std::string_view text) {
    const std::string_view name = trimmed_name(text);
    for (std::size_t i = 0; i < kStrataNames.size(); ++i) {
        if (same_folded(name, kStrataNames[i])) return static_cast<FrameStrata>(i);
    }
    return FrameStrata::Medium;
}

FrameType parse_frame_type(std::string_view text) {
    const std::string_view name = trimmed_name(text);
    // The table has no entry for this name; without the test it would fall through to Frame.
    if (same_folded(name, "line")) return FrameType::Texture;
    for (std::size_t i = 0; i < kFrameTypeNames.size(); ++i) {
        if (same_folded(name, kFrameTypeNames[i])) return static_cast<FrameType>(i);
    }
    return FrameType::Frame;
}

DrawLayer parse_draw_layer(std::string_view text) {
    const std::string_view name = trimmed_name(text);
    if (same_folded(name, "BACKGROUND")) return DrawLayer::Background;
    if (same_folded(name, "BORDER")) return DrawLayer::Border;
    if (same_folded(name, "OVERLAY")) return DrawLayer::Overlay;
    if (same_folded(name, "HIGHLIGHT")) return DrawLayer::Highlight;
    // "ARTWORK" needs no test of its own, since it shares this result with unknown and empty text.
    return DrawLayer::Artwork;
}

JustifyH parse_justify_h(std::string_view text) {
    const std::string_view name = trimmed_name(text);
    if (same_folded(name, "LEFT")) return JustifyH::Left;
    if (same_folded(name, "RIGHT")) return JustifyH::Right;
    return JustifyH::Center;
}

JustifyV parse_justify_v(std::string_view text) {
    const std::string_view name = trimmed_name(text);
    if (same_folded(name, "TOP")) return JustifyV::Top;
    if (same_folded(name, "BOTTOM")) return JustifyV::Bottom;
    return JustifyV::Middle;
}

WrapMode parse_texture_wrap_mode(std::string_view text) {
    const std::string_view name = trimmed_name(text);
    if (same_folded(name, "CLAMPTOBLACKADDITIVE") || same_folded(name, "CLAMPTOBLACK")) return WrapMode::ClampToBlackAdditive;
    if (same_folded(name, "CLAMPTOWHITE")) return WrapMode::ClampToWhite;
    if (same_folded(name, "REPEAT")) return WrapMode::Repeat;
    if (same_folded(name, "MIRROR")) return WrapMode::Mirror;
    return WrapMode::Clamp;
}

ScreenPoint anchor_point_position(const ScreenRect& rect, AnchorPoint point) {
    // RIGHT has index 5, so column 2 and row 1: the right edge, half way down. Column and row
    // count half widths and half heights from the top left corner.
    const auto index = static_cast<int>(point);
    const int column = index % 3;
    const int row = index / 3;
    return {rect.left + rect.width * 0.5f * static_cast<float>(column),
            rect.top + rect.height * 0.5f * static_cast<float>(row)};
}

namespace {

// An offset as a whole number, rounded as printing with no decimals rounds
// (to the nearest, ties to even); a value that rounds to zero from below
// reads 0: "-0" is no offset an author wrote.
float whole_offset(float value) { return std::nearbyint(value) + 0.0f; }

}  // namespace

std::string format_anchor(const Anchor& anchor) {
    // TOPLEFT on UIParent's BOTTOMLEFT with offsets 2.5 and -0.4 prints "TOPLEFT ->
    // UIParent:BOTTOMLEFT (2, 0)".
    return fmt::format("{} -> {}:{} ({:.0f}, {:.0f})", anchor_point_name(anchor.point), anchor.relative_to,
                       anchor_point_name(anchor.relative_point), whole_offset(anchor.x), whole_offset(anchor.y));
}

}  // namespace skv
