#include "canvas/font_string.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "theme/theme.h"
#include "skv/casc/catalog_globals.h"
#include "skv/casc/game_catalog_lookups.h"
#include "skv/core/unicode_text.h"
#include "skv/frame_engine/font_store.h"
#include "skv/lua/world/world.h"
#include "paint/woff.h"

namespace skv {

namespace {

constexpr std::string_view kChatFontFallback = "Fonts\\ARIALN.TTF";

float clamp01(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }

const FontSet& fallback_set(const FontStringState& state) {
    return state.fonts_in_effect ? *state.fonts_in_effect : theme_font_set();
}

// The font set in effect on this frame: one handed over on an earlier
// frame replaces the one before.
const FontSet& effective_font_set(FontStringState& state, int frame) {
    if (state.handed_over && frame > state.handed_over_frame) {
        state.fonts_in_effect = std::move(state.handed_over);
        state.handed_over.reset();
    }
    return fallback_set(state);
}

FontChain family_fonts(const FontSet& set, std::string_view family) {
    FontChain chain;
    auto it = set.families.find(family);
    if (it == set.families.end()) it = set.families.find(kFallbackFamily);
    if (it == set.families.end()) return chain;
    for (const std::string& name : it->second) {
        if (auto font = set.fonts.find(name); font != set.fonts.end()) chain.push_back(font->second);
    }
    return chain;
}

std::vector<std::string> fallback_family_list(const FontSet& set) {
    auto it = set.families.find(kFallbackFamily);
    return it == set.families.end() ? std::vector<std::string>{} : it->second;
}

void register_game_font(FontStringState& state, const GameTextServices& services, const std::string& key,
                        FontFaceHandle face) {
    if (!state.font_set) state.font_set = theme_font_set();
    const std::string family = "wow:" + key;
    state.font_set->fonts[family] = std::move(face);
    std::vector<std::string> list{family};
    for (std::string& name : fallback_family_list(*state.font_set)) list.push_back(std::move(name));
    state.font_set->families[family] = std::move(list);
    state.handed_over = std::make_shared<const FontSet>(*state.font_set);
    state.handed_over_frame = services.frame;
    state.font_cache[key] = FontCacheEntry{FontCacheEntry::State::Registered, family, false};
}

struct FontStringFormat {
    FontChain fonts;
    float size = 1.0f;
    std::optional<float> line_height;
};

TextLayoutRequest build_text_layout_request(const std::vector<TextRun>& runs, const TextStyle& style,
                                            const FontStringFormat& format, float scale, float alpha, float width_limit,
                                            std::optional<std::uint32_t> row_limit, bool truncate) {
    TextLayoutRequest request;
    request.fonts = format.fonts;
    request.width_limit = width_limit;
    request.row_limit = row_limit;
    request.break_anywhere = truncate && row_limit == std::optional<std::uint32_t>(1);
    request.justify = style.justify_h;
    request.sections.reserve(runs.size());
    for (const TextRun& run : runs) {
        TextLayoutSection section;
        section.text = run.text;
        if (run.image) {
            const InlineImage& image = *run.image;
            const float width = image.width > 0.0f ? image.width : image.height > 0.0f ? image.height : style.font_size;
            section.leading_space = width * scale;
        }
        section.size = format.size;
        section.line_height = format.line_height;
        section.color = premultiplied({run.color[0], run.color[1], run.color[2], run.color[3] * alpha});
        request.sections.push_back(std::move(section));
    }
    return request;
}

std::vector<InlineTexture> collect_inline_textures(const std::vector<TextRun>& runs) {
    std::vector<InlineTexture> textures;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].image) textures.push_back({i, *runs[i].image});
    }
    return textures;
}

// The game turns counter-clockwise; the painter's angle is clockwise on screen.
void add_text_galley(TextPainter& painter, const TextGalley& galley, Vec2 position, Vec2 centre, float rotation,
                     std::optional<Rgba> override_color) {
    if (rotation == 0.0f || !std::isfinite(rotation)) {
        if (galley.rows.empty()) return;
        painter.add_text(galley, position, override_color, 0.0f, std::nullopt);
        return;
    }
    const float c = std::cos(rotation), s = std::sin(rotation);
    const float dx = position.x - centre.x, dy = position.y - centre.y;
    const Vec2 turned{centre.x + c * dx + s * dy, centre.y + c * dy - s * dx};
    painter.add_text(galley, turned, override_color, -rotation, std::nullopt);
}

void paint_inline_textures(FontStringState& state, const GameTextServices& services, TextPainter& painter,
                           const LaidOutFontString& laid_out, const TextStyle& style, Vec2 origin, float alpha,
                           float scale) {
    for (const TextRow& row : laid_out.galley.rows) {
        for (const TextGlyph& glyph : row.glyphs) {
            for (const InlineTexture& texture : laid_out.inline_textures) {
                if (texture.section != glyph.section || glyph.character != U'\u200B') continue;
                const InlineImage& image = texture.image;
                std::string to_load;
                Rect base{{0, 0}, {1, 1}};
                if (image.kind == InlineImage::Kind::Atlas) {
                    const auto atlas = services.find_atlas ? services.find_atlas(image.path) : std::nullopt;
                    if (!atlas) {
                        if (state.reported_inline_textures.insert(image.path).second && services.log) {
                            services.log(
                                fmt::format("Inline atlas |A:{}| isn't in the install; it isn't drawn", image.path));
                        }
                        continue;
                    }
                    to_load = std::to_string(atlas->file);
                    base = {{atlas->uv[0], atlas->uv[1]}, {atlas->uv[2], atlas->uv[3]}};
                } else {
                    to_load = image.path;
                }
                const float w = (image.width > 0.0f    ? image.width
                                 : image.height > 0.0f ? image.height
                                                       : style.font_size) *
                                scale;
                const float h = (image.height > 0.0f ? image.height : style.font_size) * scale;
                const float left = origin.x + glyph.x - w + image.offset_x * scale;
                const float top =
                    origin.y + (row.rect.min.y + row.rect.max.y) / 2.0f - h / 2.0f - image.offset_y * scale;
                Rect uv = base;
                if (image.tex_coords) {
                    const auto& [l, r, t, b] = *image.tex_coords;
                    const float bw = base.max.x - base.min.x, bh = base.max.y - base.min.y;
                    uv = {{base.min.x + bw * l, base.min.y + bh * t}, {base.min.x + bw * r, base.min.y + bh * b}};
                }
                const std::array<float, 3> tint = image.tint.value_or(std::array<float, 3>{1.0f, 1.0f, 1.0f});
                const Rgba color = premultiplied({tint[0], tint[1], tint[2], alpha});
                auto painted = painter.add_image(to_load, {{left, top}, {left + w, top + h}}, uv, color);
                if (!painted && state.reported_inline_textures.insert(to_load).second && services.log) {
                    services.log(fmt::format("Inline texture '{}' could not be loaded: {}", to_load, painted.error()));
                }
            }
        }
    }
}

std::vector<unsigned char> theme_face_bytes(std::string_view file) {
    const std::span<const unsigned char> bytes = embedded_font_file(file);
    if (!is_woff(bytes)) return {bytes.begin(), bytes.end()};
    auto sfnt = woff_to_sfnt(bytes);
    return sfnt ? std::move(sfnt).value() : std::vector<unsigned char>{};
}

}  // namespace

const FontSet& theme_font_set() {
    static const FontSet kSet = [] {
        FontSet set;
        const FontDefinitions definitions = font_definitions();
        for (const ThemeFontFace& face : definitions.faces) {
            std::vector<unsigned char> bytes = theme_face_bytes(face.file);
            if (bytes.empty()) continue;
            auto parsed = FontFace::parse(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
            if (parsed) set.fonts.emplace(std::string(face.name), std::move(parsed).value());
        }
        for (const FontFamilyDefinition& family : definitions.families) {
            std::vector<std::string> names;
            for (std::string_view face : family.faces) {
                if (set.fonts.contains(face)) names.emplace_back(face);
            }
            set.families.emplace(std::string(font_family_name(family.family)), std::move(names));
        }
        return set;
    }();
    return kSet;
}

Rgba premultiplied(const std::array<float, 4>& color) {
    const float a = clamp01(color[3]);
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255.0f)); };
    return {byte(clamp01(color[0]) * a), byte(clamp01(color[1]) * a), byte(clamp01(color[2]) * a), byte(a)};
}

std::string resolve_font_family(FontStringState& state, const GameTextServices& services, const TextStyle& style) {
    const std::string_view path =
        style.font_path && !style.font_path->empty() ? std::string_view(*style.font_path) : kDefaultFontPath;
    const std::string key = normalize_font_path(path);
    const std::string fallback(kFallbackFamily);
    if (auto it = state.font_cache.find(key); it != state.font_cache.end()) {
        FontCacheEntry& entry = it->second;
        if (entry.state == FontCacheEntry::State::Failed) return fallback;
        if (entry.confirmed) return entry.family;
        if (effective_font_set(state, services.frame).families.contains(entry.family)) {
            entry.confirmed = true;
            return entry.family;
        }
        return fallback;
    }
    if (services.install_mounting) return fallback;

    auto bytes = services.read_font
                     ? services.read_font(path)
                     : Result<FontBytes, std::string>(unexpected(std::string("no font source is set up")));
    // The font engine reads the bytes before they join the font set: a file
    // that is not a font is refused here like an unreadable one.
    Result<FontFaceHandle, std::string> face = unexpected(std::string());
    if (bytes) {
        face = FontFace::parse(*bytes);
        if (!face) face = unexpected("the file is not a font the font engine can read (" + face.error() + ")");
    } else {
        face = unexpected(std::move(bytes).error());
    }
    if (!face) {
        if (services.log) services.log(fmt::format("Font '{}' could not be loaded: {}", path, face.error()));
        state.font_cache[key] = FontCacheEntry{FontCacheEntry::State::Failed, {}, false};
        return fallback;
    }
    register_game_font(state, services, key, std::move(face).value());
    return fallback;
}

LaidOutFontString layout_font_string(FontStringState& state, const GameTextServices& services,
                                     const FontStringText& string) {
    const std::string_view text = string.text;
    const TextStyle& style = string.style;
    const float alpha = string.alpha;
    const float scale = string.scale;
    const Rect& box = string.box;
    const std::string family = resolve_font_family(state, services, style);
    FontStringFormat format;
    format.fonts = family_fonts(effective_font_set(state, services.frame), family);
    format.size = std::max(style.font_size * scale, 1.0f);
    if (!std::isfinite(format.size)) format.size = 1.0f;
    if (style.spacing > 0.0f) format.line_height = style.spacing * scale + format.size * 1.15f;

    std::vector<std::string> missing_colors;
    const NamedColorResolver resolver = [&](std::string_view name) -> std::optional<std::array<float, 3>> {
        auto found = services.global_color ? services.global_color(name) : std::nullopt;
        if (!found) missing_colors.emplace_back(name);
        return found;
    };
    std::vector<TextRun> runs = parse_text_runs(text, string.color, resolver);
    for (const std::string& name : missing_colors) {
        if (state.reported_color_names.insert(name).second && services.log) {
            services.log(
                fmt::format("Text color |cn{}: names no GlobalColor in the install; the text keeps its color", name));
        }
    }

    const float inf = std::numeric_limits<float>::infinity();
    LaidOutFontString result;
    result.galley = lay_out_text(build_text_layout_request(runs, style, format, scale, alpha, inf, {}, false));
    result.natural_size = result.galley.size();
    result.inline_textures = collect_inline_textures(runs);

    if (!string.bounded_width || !(box.width() > 1.0f) || result.natural_size.x <= box.width() + 0.5f * scale) {
        return result;
    }
    float width_limit = inf;
    std::optional<std::uint32_t> row_limit;
    if (style.word_wrap) {
        const TextMeasure measure = measure_text(format.fonts, text, style, box.width() / scale);
        runs = insert_wrap_breaks(std::move(runs), *measure.line_breaks);
        if (style.max_lines != 0) row_limit = style.max_lines;
    } else {
        width_limit = box.width();
        row_limit = 1;
    }
    TextLayoutRequest request =
        build_text_layout_request(runs, style, format, scale, alpha, width_limit, row_limit, row_limit.has_value());
    result.galley = lay_out_text(request);
    result.inline_textures = collect_inline_textures(runs);

    const std::size_t rows = result.galley.rows.size();
    if (string.bounded_height && box.height() > 1.0f && result.galley.size().y > box.height() + 0.5f && rows >= 2) {
        const float row_height = result.galley.size().y / static_cast<float>(rows);
        const auto fitting = static_cast<std::uint32_t>(std::max(std::floor(box.height() / row_height), 1.0f));
        request.row_limit = fitting;
        request.break_anywhere = fitting == 1;
        result.galley = lay_out_text(request);
    }
    return result;
}

void paint_font_string(FontStringState& state, const GameTextServices& services, TextPainter& painter,
                       const FontStringText& text, float rotation) {
    if (text.text.empty()) return;
    const TextStyle& style = text.style;
    const Color& color = text.color;
    const float alpha = text.alpha;
    const float scale = text.scale;
    const Rect& box = text.box;
    const LaidOutFontString laid_out = layout_font_string(state, services, text);
    const Vec2 size = laid_out.galley.size();
    const Vec2 centre{(box.min.x + box.max.x) / 2.0f, (box.min.y + box.max.y) / 2.0f};
    const float x = style.justify_h == JustifyH::Left     ? box.min.x
                    : style.justify_h == JustifyH::Center ? centre.x - size.x / 2.0f
                                                          : box.max.x - size.x;
    const float y = style.justify_v == JustifyV::Top      ? box.min.y
                    : style.justify_v == JustifyV::Middle ? centre.y - size.y / 2.0f
                                                          : box.max.y - size.y;
    const Vec2 origin{x - laid_out.galley.rect.min.x, y - laid_out.galley.rect.min.y};

    std::string flags = style.font_flags;
    for (char& c : flags) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const float thickness = flags.find("THICKOUTLINE") != std::string::npos ? 2.0f
                            : flags.find("OUTLINE") != std::string::npos    ? 1.0f
                                                                            : 0.0f;
    if (thickness > 0.0f) {
        const Rgba outline = premultiplied({0.0f, 0.0f, 0.0f, color[3] * alpha});
        const float d = std::max(scale * thickness, 0.75f * thickness);
        constexpr std::array<std::array<float, 2>, 8> kDirections = {
            {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
        for (const auto& [dx, dy] : kDirections) {
            add_text_galley(painter, laid_out.galley, {origin.x + d * dx, origin.y + d * dy}, centre, rotation,
                            outline);
        }
    }
    const auto& [ox, oy] = style.shadow_offset;
    if (style.shadow_color[3] > 0.0f && (ox != 0.0f || oy != 0.0f)) {
        const Rgba shadow = premultiplied(
            {style.shadow_color[0], style.shadow_color[1], style.shadow_color[2], style.shadow_color[3] * alpha});
        add_text_galley(painter, laid_out.galley, {origin.x + ox * scale, origin.y - oy * scale}, centre, rotation,
                        shadow);
    }
    add_text_galley(painter, laid_out.galley, origin, centre, rotation, std::nullopt);
    paint_inline_textures(state, services, painter, laid_out, style, origin, alpha, scale);
}

Vec2 measure_font_string(FontStringState& state, const GameTextServices& services, std::string_view text,
                         const TextStyle& style, float scale) {
    if (text.empty()) return {0.0f, 0.0f};
    return layout_font_string(state, services, {.text = text, .style = style, .scale = scale}).natural_size;
}

std::vector<TextRun> insert_wrap_breaks(std::vector<TextRun> runs, const std::vector<std::size_t>& line_starts) {
    struct Character {
        std::size_t run = 0;
        char32_t ch = 0;
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::vector<Character> characters;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        for (std::size_t offset = 0; offset < runs[r].text.size();) {
            const std::size_t begin = offset;
            const char32_t ch = decode_next(runs[r].text, offset);
            characters.push_back({r, ch, begin, offset});
        }
    }
    const auto is_space = [&](std::size_t i) {
        return characters[i].ch != U'\n' && unicode::is_white_space(characters[i].ch);
    };
    std::vector<bool> replace(characters.size()), before(characters.size()), after_run(runs.size());
    for (std::size_t p : line_starts) {
        if (p == 0 || p >= characters.size()) continue;
        // A white space that ends the line becomes its line feed.
        if (is_space(p - 1)) {
            replace[p - 1] = true;
        } else if (runs[characters[p].run].image && characters[p].run > 0) {
            // So that the image begins the new row with its leading space.
            after_run[characters[p].run - 1] = true;
        } else {
            before[p] = true;
        }
    }
    std::vector<std::string> texts(runs.size());
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const Character& c = characters[i];
        if (before[i]) texts[c.run] += '\n';
        if (replace[i]) {
            texts[c.run] += '\n';
        } else {
            texts[c.run].append(runs[c.run].text, c.begin, c.end - c.begin);
        }
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (after_run[r]) texts[r] += '\n';
        runs[r].text = std::move(texts[r]);
    }
    return runs;
}

std::pair<TextStyle, Rect> edit_box_text_style(const FrameRecord& frame, Rect frame_rect, float scale) {
    TextStyle style;
    if (frame.text_style) {
        style = *frame.text_style;
        style.word_wrap = false;
    } else {
        style.font_path = std::string(kChatFontFallback);
        style.font_size = 14.0f;
        style.word_wrap = false;
        style.justify_h = JustifyH::Center;
        style.justify_v = JustifyV::Middle;
    }
    const auto& [l, r, t, b] = style.text_insets;
    const Rect box{{frame_rect.min.x + l * scale, frame_rect.min.y + t * scale},
                   {frame_rect.max.x - r * scale, frame_rect.max.y - b * scale}};
    return {style, box};
}

}  // namespace skv
