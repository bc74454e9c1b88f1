#include "canvas/stand_in.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "skv/app/model/app.h"

namespace skv {

namespace {

constexpr float kChatLineHeight = 16.0f;
constexpr Rgba kOutlineColour = {148, 163, 184, 90};
constexpr Rgba kLabelColour = {148, 163, 184, 140};
constexpr double kMaxDashPeriods = 100000.0;

void paint_chat_lines(FontStringState& state, const GameTextServices& services, TextPainter& painter, Rect rect,
                      float scale, const std::vector<ChatLine>& chat_lines) {
    const float line_height = kChatLineHeight * scale;
    // Written as a negation so that NaN is refused along with zero and negative heights; the next
    // line divides by this value.
    if (!(line_height > 0.0f) || !std::isfinite(line_height)) return;
    // Only whole rows count: a frame 100 points high at scale 1 has floor(100 / 16) = 6. With one
    // row or fewer, or a row count that is not finite, the newest line is still painted. The limit
    // to the log's size is applied before the conversion to an integer, which a huge float would
    // overflow.
    const float rows = std::floor(rect.height() / line_height);
    // A frame taller than the log holds no more lines than the log has.
    const std::size_t count =
        std::isfinite(rows) && rows > 1.0f
            ? static_cast<std::size_t>(std::min<double>(rows, static_cast<double>(chat_lines.size())))
            : 1;
    const TextStyle style = chat_line_style();
    // Lines arrive newest first and are stacked upwards from the bottom edge, each in a box one
    // row high.
    float bottom = rect.max.y;
    for (const ChatLine& line : latest_chat_lines(chat_lines, count)) {
        const Color colour = {line.color[0] / 255.0f, line.color[1] / 255.0f, line.color[2] / 255.0f,
                              line.color[3] / 255.0f};
        paint_font_string(state, services, painter,
                          {.text = line.text,
                           .style = style,
                           .color = colour,
                           .box = {{rect.min.x, bottom - line_height}, {rect.max.x, bottom}},
                           .bounded_width = true,
                           .bounded_height = true,
                           .scale = scale},
                          0.0f);
        bottom -= line_height;
    }
}

}  // namespace

std::vector<ChatLine> latest_chat_lines(const std::vector<ChatLine>& lines, std::size_t count) {
    std::vector<ChatLine> latest;
    // Walks from the back and stops at the count, so a long log costs no more than the lines
    // taken. A count of 0 or an empty log gives an empty result.
    for (auto it = lines.rbegin(); it != lines.rend() && latest.size() < count; ++it) latest.push_back(*it);
    return latest;
}

// The sizes are unscaled; paint_chat_lines passes the scale separately.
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

// Lengths are measured along the whole path, and a dash that crosses a corner is split there. With
// dash 6 and gap 4 on (0,0), (12,0), (12,12), the dash covering 10 to 16 comes out as
// (10,0)-(12,0) and (12,0)-(12,4).
std::vector<std::pair<Vec2, Vec2>> dashed_path(const std::vector<Vec2>& points, float dash, float gap) {
    std::vector<std::pair<Vec2, Vec2>> dashes;
    // The negated tests also refuse NaN. A gap of 0 is allowed, as the period is still above zero.
    if (!(dash > 0.0f) || !(gap >= 0.0f) || points.size() < 2) return dashes;
    const double period = static_cast<double>(dash) + gap;
    double total = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        total += std::hypot(static_cast<double>(points[i].x) - points[i - 1].x,
                            static_cast<double>(points[i].y) - points[i - 1].y);
    }
    // A dash pattern of a screen's worth of dashes at most: a huge path at
    // a tiny dash would cost more than it shows.
    if (!std::isfinite(total) || !(total > 0.0) || total / period > kMaxDashPeriods) return dashes;
    // Dash k covers [k·period, k·period + dash] of the whole path, so the
    // pattern runs on around the corners. Each dash is placed from its index
    // rather than by stepping a float along the path: such a walk stops
    // advancing once what is left of a dash falls below the precision of
    // the position, and then never ends.
    double start = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Vec2 a = points[i - 1], b = points[i];
        const double length =
            std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
        const double end = start + length;
        // Repeated points make a segment of no length, for which the interpolation below would
        // divide by zero.
        if (length > 0.0) {
            // Turns a distance along the whole path into a point on this segment.
            const auto at = [&](double distance) {
                const double t = (distance - start) / length;
                return Vec2{static_cast<float>(a.x + (b.x - a.x) * t), static_cast<float>(a.y + (b.y - a.y) * t)};
            };
            // The segment's first period may have begun on an earlier segment, so its dash is cut
            // to start here.
            const auto first = static_cast<std::size_t>(std::floor(start / period));
            const auto last = static_cast<std::size_t>(std::floor(end / period));
            for (std::size_t k = first; k <= last; ++k) {
                const double from = std::max(static_cast<double>(k) * period, start);
                const double to = std::min(static_cast<double>(k) * period + dash, end);
                // Drops dashes that lie outside the segment or are empty. A segment ending at 10
                // with period 10 also tries dash 1, which would run from 10 to 10.
                if (to > from) dashes.emplace_back(at(from), at(to));
            }
        }
        start = end;
    }
    return dashes;
}

std::vector<std::pair<Vec2, Vec2>> dashed_outline(Rect rect, float dash, float gap) {
    if (rect.empty()) return {};
    // The first corner is repeated to close the outline. A 20 by 10 rectangle with dash 6 and gap
    // 4 has a perimeter of 60 and gets six dashes.
    return dashed_path({rect.min, {rect.max.x, rect.min.y}, rect.max, {rect.min.x, rect.max.y}, rect.min}, dash, gap);
}

void paint_stand_in_frame(FontStringState& state, const GameTextServices& services, TextPainter& painter,
                          std::string_view frame_name, Rect rect, float scale, bool show_stand_ins,
                          const std::vector<ChatLine>& chat_lines) {
    if (frame_name == "ChatFrame1") {
        paint_chat_lines(state, services, painter, rect, scale, chat_lines);
        return;
    }
    if (!show_stand_ins) return;
    const Rgba outline = premultiplied_rgba(kOutlineColour);
    for (const auto& [from, to] : dashed_outline(rect, 6.0f, 4.0f)) painter.add_line(from, to, 1.0f, outline);

    // The label follows the scale only between 9 and 13: scale 0.5 gives 5.5, raised to 9, and
    // scale 2 gives 22, lowered to 13. A scale that is not finite counts as 1.
    const float size = std::clamp(std::isfinite(scale) ? 11.0f * scale : 11.0f, 9.0f, 13.0f);
    TextLayoutRequest request;
    request.fonts.clear();
    const FontSet& theme = theme_font_set();
    // Without this family the chain stays empty, and lay_out_text then reserves space for glyphs
    // that have no face. Each name listed in the family must exist in theme.fonts, as at() throws
    // otherwise.
    if (auto family = theme.families.find(kFallbackFamily); family != theme.families.end()) {
        for (const std::string& name : family->second) request.fonts.push_back(theme.fonts.at(name));
    }
    request.sections.push_back(
        {fmt::format("{} (Blizzard UI not loaded)", frame_name), 0.0f, size, std::nullopt, premultiplied_rgba(kLabelColour)});
    const TextGalley label = lay_out_text(request);
    painter.add_text(label, {rect.min.x + 6.0f, rect.min.y + 4.0f}, std::nullopt, 0.0f, rect);
}

}  // namespace skv
