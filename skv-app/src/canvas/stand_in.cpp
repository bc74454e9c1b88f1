#include "canvas/stand_in.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "skv/app/main/app.h"

namespace skv {

namespace {

constexpr float kChatLineHeight = 16.0f;
constexpr Rgba kOutlineColour = {148, 163, 184, 90};
constexpr Rgba kLabelColour = {148, 163, 184, 140};

Rgba premultiply(Rgba c) {
    const auto scaled = [&](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * c.a / 255.0)); };
    return {scaled(c.r), scaled(c.g), scaled(c.b), c.a};
}

void paint_chat_lines(FontStringState& state, const GameTextServices& services, TextPainter& painter, Rect rect,
                      float scale, const std::vector<ChatLine>& chat_lines) {
    const float line_height = kChatLineHeight * scale;
    if (!(line_height > 0.0f) || !std::isfinite(line_height)) return;
    const float rows = std::floor(rect.height() / line_height);
    // A frame taller than the log holds no more lines than the log has.
    const std::size_t count =
        std::isfinite(rows) && rows > 1.0f
            ? static_cast<std::size_t>(std::min<double>(rows, static_cast<double>(chat_lines.size())))
            : 1;
    const TextStyle style = chat_line_style();
    float bottom = rect.max.y;
    for (const ChatLine& line : latest_chat_lines(chat_lines, count)) {
        const Color colour = {line.color[0] / 255.0f, line.color[1] / 255.0f, line.color[2] / 255.0f,
                              line.color[3] / 255.0f};
        paint_font_string(state, services, painter, line.text, style, colour, 1.0f,
                          {{rect.min.x, bottom - line_height}, {rect.max.x, bottom}}, true, true, scale, 0.0f);
        bottom -= line_height;
    }
}

}  // namespace

std::vector<ChatLine> latest_chat_lines(const std::vector<ChatLine>& lines, std::size_t count) {
    std::vector<ChatLine> latest;
    for (auto it = lines.rbegin(); it != lines.rend() && latest.size() < count; ++it) latest.push_back(*it);
    return latest;
}

TextStyle chat_line_style() {
    TextStyle style;
    style.font_path = "Fonts\\ARIALN.TTF";
    style.font_size = 14.0f;
    style.shadow_color = {0.0f, 0.0f, 0.0f, 1.0f};
    style.shadow_offset = {1.0f, -1.0f};
    style.spacing = 0.0f;
    style.max_lines = 0;
    style.word_wrap = true;
    style.justify_h = JustifyH::Left;
    style.justify_v = JustifyV::Bottom;
    return style;
}

std::vector<std::pair<Vec2, Vec2>> dashed_outline(Rect rect, float dash, float gap) {
    std::vector<std::pair<Vec2, Vec2>> dashes;
    if (!(dash > 0.0f) || !(gap >= 0.0f) || rect.empty()) return dashes;
    const Vec2 corners[] = {rect.min, {rect.max.x, rect.min.y}, rect.max, {rect.min.x, rect.max.y}, rect.min};
    const float perimeter = 2.0f * (rect.width() + rect.height());
    // A dash pattern of a screen's worth of dashes at most: a huge frame
    // at a tiny dash would cost more than it shows.
    if (!std::isfinite(perimeter) || perimeter / (dash + gap) > 100000.0f) return dashes;
    // The pattern runs on around the corners: `phase` is how far into the
    // current dash-and-gap period the walk is.
    float phase = 0.0f;
    for (int side = 0; side < 4; ++side) {
        const Vec2 a = corners[side], b = corners[side + 1];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        const auto at = [&](float t) { return Vec2{a.x + (b.x - a.x) * t / length, a.y + (b.y - a.y) * t / length}; };
        float t = 0.0f;
        while (t < length) {
            if (phase < dash) {
                const float end = std::min(length, t + dash - phase);
                dashes.emplace_back(at(t), at(end));
                phase += end - t;
                t = end;
            } else {
                const float end = std::min(length, t + dash + gap - phase);
                phase += end - t;
                t = end;
            }
            if (phase >= dash + gap) phase = 0.0f;
        }
    }
    return dashes;
}

void paint_stand_in_frame(FontStringState& state, const GameTextServices& services, TextPainter& painter,
                          std::string_view frame_name, Rect rect, float scale, bool show_stand_ins,
                          const std::vector<ChatLine>& chat_lines) {
    if (frame_name == "ChatFrame1") {
        paint_chat_lines(state, services, painter, rect, scale, chat_lines);
        return;
    }
    if (!show_stand_ins) return;
    const Rgba outline = premultiply(kOutlineColour);
    for (const auto& [from, to] : dashed_outline(rect, 6.0f, 4.0f)) painter.add_line(from, to, 1.0f, outline);

    const float size = std::clamp(std::isfinite(scale) ? 11.0f * scale : 11.0f, 9.0f, 13.0f);
    TextLayoutRequest request;
    request.fonts.clear();
    const FontSet& theme = theme_font_set();
    if (auto family = theme.families.find(kFallbackFamily); family != theme.families.end()) {
        for (const std::string& name : family->second) request.fonts.push_back(theme.fonts.at(name));
    }
    request.sections.push_back(
        {fmt::format("{} (Blizzard UI not loaded)", frame_name), 0.0f, size, std::nullopt, premultiply(kLabelColour)});
    const TextGalley label = lay_out_text(request);
    painter.add_text(label, {rect.min.x + 6.0f, rect.min.y + 4.0f}, std::nullopt, 0.0f, rect);
}

}  // namespace skv
