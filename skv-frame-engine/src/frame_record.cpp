#include "skv/frame_engine/frame_record.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "skv/core/unicode_text.h"

namespace skv {

namespace {

constexpr std::array<std::string_view, 9> kAnchorPointNames = {
    "TOPLEFT", "TOP", "TOPRIGHT", "LEFT", "CENTER", "RIGHT", "BOTTOMLEFT", "BOTTOM", "BOTTOMRIGHT"};
constexpr std::array<std::string_view, 9> kStrataNames = {
    "WORLD", "BACKGROUND", "LOW", "MEDIUM", "HIGH", "DIALOG", "FULLSCREEN", "FULLSCREEN_DIALOG", "TOOLTIP"};
constexpr std::array<std::string_view, 12> kFrameTypeNames = {
    "Frame",         "Button",      "StatusBar", "Texture", "FontString",  "Minimap", "ScrollingMessageFrame",
    "EditBox",       "CheckButton", "Slider",    "ScrollFrame", "MaskTexture"};
constexpr std::array<std::string_view, 5> kDrawLayerNames = {"BACKGROUND", "BORDER", "ARTWORK", "OVERLAY",
                                                             "HIGHLIGHT"};

// The name trimmed of Unicode white space with its ASCII letters in one case.
std::string folded_name(std::string_view text, bool upper) {
    std::string out(unicode::trim(text));
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

FrameRecord new_frame_record(std::string name, FrameType frame_type, std::optional<std::string> parent) {
    FrameRecord record;
    record.name = std::move(name);
    record.frame_type = frame_type;
    record.parent = std::move(parent);
    return record;
}

bool is_region_type(FrameType type) {
    return type == FrameType::Texture || type == FrameType::FontString || type == FrameType::MaskTexture;
}

std::string_view anchor_point_name(AnchorPoint point) { return kAnchorPointNames[static_cast<std::size_t>(point)]; }
std::string_view frame_strata_name(FrameStrata strata) { return kStrataNames[static_cast<std::size_t>(strata)]; }
std::string_view frame_type_name(FrameType type) { return kFrameTypeNames[static_cast<std::size_t>(type)]; }
std::string_view draw_layer_name(DrawLayer layer) { return kDrawLayerNames[static_cast<std::size_t>(layer)]; }

AnchorPoint parse_anchor_point(std::string_view text) {
    const std::string name = folded_name(text, true);
    for (std::size_t i = 0; i < kAnchorPointNames.size(); ++i) {
        if (name == kAnchorPointNames[i]) return static_cast<AnchorPoint>(i);
    }
    return AnchorPoint::Center;
}

FrameStrata parse_frame_strata(std::string_view text) {
    const std::string name = folded_name(text, true);
    for (std::size_t i = 0; i < kStrataNames.size(); ++i) {
        if (name == kStrataNames[i]) return static_cast<FrameStrata>(i);
    }
    return FrameStrata::Medium;
}

FrameType parse_frame_type(std::string_view text) {
    const std::string name = folded_name(text, false);
    if (name == "line") return FrameType::Texture;
    for (std::size_t i = 0; i < kFrameTypeNames.size(); ++i) {
        if (name == folded_name(kFrameTypeNames[i], false)) return static_cast<FrameType>(i);
    }
    return FrameType::Frame;
}

DrawLayer parse_draw_layer(std::string_view text) {
    const std::string name = folded_name(text, true);
    if (name == "BACKGROUND") return DrawLayer::Background;
    if (name == "BORDER") return DrawLayer::Border;
    if (name == "OVERLAY") return DrawLayer::Overlay;
    if (name == "HIGHLIGHT") return DrawLayer::Highlight;
    return DrawLayer::Artwork;
}

JustifyH parse_justify_h(std::string_view text) {
    const std::string name = folded_name(text, true);
    if (name == "LEFT") return JustifyH::Left;
    if (name == "RIGHT") return JustifyH::Right;
    return JustifyH::Center;
}

JustifyV parse_justify_v(std::string_view text) {
    const std::string name = folded_name(text, true);
    if (name == "TOP") return JustifyV::Top;
    if (name == "BOTTOM") return JustifyV::Bottom;
    return JustifyV::Middle;
}

WrapMode parse_texture_wrap_mode(std::string_view text) {
    const std::string name = folded_name(text, true);
    if (name == "CLAMPTOBLACKADDITIVE" || name == "CLAMPTOBLACK") return WrapMode::ClampToBlackAdditive;
    if (name == "CLAMPTOWHITE") return WrapMode::ClampToWhite;
    if (name == "REPEAT") return WrapMode::Repeat;
    if (name == "MIRROR") return WrapMode::Mirror;
    return WrapMode::Clamp;
}

ScreenPoint anchor_point_position(const ScreenRect& rect, AnchorPoint point) {
    const auto index = static_cast<int>(point);
    const int column = index % 3;
    const int row = index / 3;
    return {rect.left + rect.width * 0.5f * static_cast<float>(column),
            rect.top + rect.height * 0.5f * static_cast<float>(row)};
}

std::string format_anchor(const Anchor& anchor) {
    return fmt::format("{} -> {}:{} ({:.0f}, {:.0f})", anchor_point_name(anchor.point), anchor.relative_to,
                       anchor_point_name(anchor.relative_point), anchor.x, anchor.y);
}

}  // namespace skv
