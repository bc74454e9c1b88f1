#include "canvas/font_string.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "skv/app/model/app.h"
#include "skv/app/theme/theme.h"
#include "skv/casc/catalog_globals.h"
#include "skv/casc/game_catalog_lookups.h"
#include "skv/core/unicode_text.h"
#include "skv/frame_engine/font_store.h"
#include "skv/lua/world/world.h"
#include "theme/woff.h"

namespace skv {

namespace {

constexpr char32_t kEllipsisChar = U'\u2026';
constexpr std::string_view kChatFontFallback = "Fonts\\ARIALN.TTF";

// One character of UTF-8; a byte that begins no complete sequence is one
// U+FFFD. A complete sequence is drawn as the bits it carries, even an
// overlong form or a surrogate.
char32_t decode_next(std::string_view text, std::size_t& offset) {
    const unicode::Utf8Sequence sequence = unicode::read_utf8_sequence(text, offset);
    if (!sequence.complete) {
        ++offset;
        return U'\uFFFD';
    }
    offset += sequence.length;
    return sequence.bits;
}

bool is_zero_width(char32_t ch) {
    return (ch >= 0x200B && ch <= 0x200F) || (ch >= 0x202A && ch <= 0x202E) || ch == 0x2064 ||
           (ch >= 0x2066 && ch <= 0x206F) || ch == 0xFEFF || ch == U'\r';
}

float clamp01(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }

float font_scale(const FontFace& face, float size) {
    if (auto units = face.units_per_em(); units && *units != 0) return size / static_cast<float>(*units);
    const float extent = face.ascent() - face.descent();
    return extent > 0.0f ? size / extent : 0.0f;
}

struct ChainGlyph {
    const FontFace* face = nullptr;
    std::uint32_t glyph = 0;
    float advance = 0.0f;
};

ChainGlyph chain_glyph(const FontChain& fonts, char32_t ch, float size) {
    for (char32_t wanted : {ch, U'\u25FB', U'?'}) {
        for (const FontFaceHandle& face : fonts) {
            if (std::uint32_t glyph = face->glyph_index(wanted); glyph != 0) {
                return {face.get(), glyph, face->advance(glyph) * font_scale(*face, size)};
            }
        }
    }
    return {nullptr, 0, fonts.empty() ? 0.5f * size : 0.0f};
}

// Ascent and the natural row height of a size in the chain's first font.
std::pair<float, float> row_metrics(const FontChain& fonts, float size) {
    if (fonts.empty()) return {size * 0.8f, size};
    const FontFace& first = *fonts.front();
    const float s = font_scale(first, size);
    return {first.ascent() * s, (first.ascent() - first.descent() + first.line_gap()) * s};
}

float row_start(const std::vector<TextGlyph>& glyphs) {
    return glyphs.empty() ? 0.0f : glyphs.front().x - glyphs.front().leading;
}

float row_width(const std::vector<TextGlyph>& glyphs) {
    return glyphs.empty() ? 0.0f : glyphs.back().x + glyphs.back().advance - row_start(glyphs);
}

// A row in the making: its glyphs from x = 0 and the tallest format on it.
struct PendingRow {
    std::vector<TextGlyph> glyphs;
    float height = 0.0f;
    float ascent = 0.0f;
};

// The glyphs [begin, end) of a row as a row of their own, from x = 0.
PendingRow row_part(const PendingRow& row, std::size_t begin, std::size_t end) {
    PendingRow part;
    part.height = row.height;
    part.ascent = row.ascent;
    part.glyphs.assign(row.glyphs.begin() + static_cast<std::ptrdiff_t>(begin),
                       row.glyphs.begin() + static_cast<std::ptrdiff_t>(end));
    const float shift = row_start(part.glyphs);
    for (TextGlyph& glyph : part.glyphs) glyph.x -= shift;
    return part;
}

bool is_break_space(char32_t ch) {
    return ch != U'\n' && ch != 0xA0 && (ch == U' ' || ch == U'\t' || unicode::is_white_space(ch));
}

// Where a row wider than `width` breaks: after its last white space, or
// anywhere when allowed or when a word alone is too wide. One pass, so that
// a long text costs no more than its length.
std::vector<std::size_t> wrap_positions(const std::vector<TextGlyph>& glyphs, float width, bool anywhere) {
    std::vector<std::size_t> breaks;
    std::size_t line_begin = 0;
    float line_x = row_start(glyphs);
    // Just after the last white space; 0 = none on this line.
    std::size_t after_space = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (i > line_begin && glyphs[i].x + glyphs[i].advance - line_x > width) {
            const std::size_t at = !anywhere && after_space > line_begin ? after_space : i;
            breaks.push_back(at);
            line_begin = at;
            line_x = glyphs[at].x - glyphs[at].leading;
            after_space = 0;
        }
        if (is_break_space(glyphs[i].character)) after_space = i + 1;
    }
    return breaks;
}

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

Vec2 rotate_about(Vec2 p, Vec2 centre, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float dx = p.x - centre.x, dy = p.y - centre.y;
    return {centre.x + c * dx - s * dy, centre.y + s * dx + c * dy};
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

GameTextServices game_text_services(App& app, bool install_mounting) {
    GameTextServices services;
    lua::World* world = app.world.get();
    if (world != nullptr) {
        services.read_font = [world](std::string_view path) -> Result<FontBytes, std::string> {
            return world->stores().font_cache.write([&](FontStore& store) { return store.font_data(path); });
        };
        services.global_color = [world](std::string_view name) -> std::optional<std::array<float, 3>> {
            const lua::SharedGameCatalog catalog = world->clone_game_catalog();
            if (!catalog) return std::nullopt;
            const auto packed = find_global_color(*catalog, name);
            if (!packed) return std::nullopt;
            return std::array<float, 3>{static_cast<float>((*packed >> 16) & 0xFF) / 255.0f,
                                        static_cast<float>((*packed >> 8) & 0xFF) / 255.0f,
                                        static_cast<float>(*packed & 0xFF) / 255.0f};
        };
        services.find_atlas = [world](std::string_view name) -> std::optional<InlineAtlas> {
            const lua::SharedGameCatalog catalog = world->clone_game_catalog();
            if (!catalog) return std::nullopt;
            const AtlasInfo* atlas = find_atlas_info(*catalog, name);
            if (atlas == nullptr) return std::nullopt;
            return InlineAtlas{atlas->file,
                               {atlas->left_tex_coord, atlas->top_tex_coord, atlas->right_tex_coord,
                                atlas->bottom_tex_coord}};
        };
    } else {
        services.read_font = [](std::string_view) -> Result<FontBytes, std::string> {
            return unexpected(std::string("no font source is set up"));
        };
    }
    services.log = [&app](std::string line) {
        push_dev_log(app, DevLogCategory{DevLogCategory::Engine{}}, std::move(line));
    };
    services.install_mounting = install_mounting;
    services.frame = ImGui::GetCurrentContext() != nullptr ? ImGui::GetFrameCount() : 0;
    return services;
}

TextGalley lay_out_text(const TextLayoutRequest& request) {
    TextGalley galley;
    galley.fonts = request.fonts;
    const bool limited = std::isfinite(request.width_limit) && request.width_limit > 0.0f;

    std::vector<PendingRow> rows(1);
    float pen = 0.0f;
    const auto note_format = [](PendingRow& row, float ascent, float height) {
        row.height = std::max(row.height, height);
        row.ascent = std::max(row.ascent, ascent);
    };
    for (std::size_t index = 0; index < request.sections.size(); ++index) {
        const TextLayoutSection& section = request.sections[index];
        const auto [ascent, natural] = row_metrics(request.fonts, section.size);
        const float height = section.line_height.value_or(natural);
        note_format(rows.back(), ascent, height);
        pen += section.leading_space;
        float leading = section.leading_space;
        const FontFace* previous_face = nullptr;
        std::uint32_t previous_glyph = 0;
        std::size_t offset = 0;
        while (offset < section.text.size()) {
            const char32_t ch = decode_next(section.text, offset);
            if (ch == U'\n') {
                rows.emplace_back();
                note_format(rows.back(), ascent, height);
                pen = 0.0f;
                previous_face = nullptr;
                continue;
            }
            TextGlyph glyph;
            glyph.character = ch;
            glyph.section = index;
            glyph.size = section.size;
            glyph.color = section.color;
            if (!is_zero_width(ch)) {
                const ChainGlyph found = chain_glyph(request.fonts, ch == U'\t' ? U' ' : ch, section.size);
                if (found.face != nullptr && found.face == previous_face) {
                    pen += found.face->kerning(previous_glyph, found.glyph) * font_scale(*found.face, section.size);
                }
                glyph.face = found.face;
                glyph.glyph = found.glyph;
                glyph.advance = ch == U'\t' ? found.advance * 4.0f : found.advance;
                previous_face = found.face;
                previous_glyph = found.glyph;
            }
            glyph.x = pen;
            glyph.leading = leading;
            leading = 0.0f;
            pen += glyph.advance;
            rows.back().glyphs.push_back(glyph);
        }
    }

    if (limited) {
        std::vector<PendingRow> wrapped;
        wrapped.reserve(rows.size());
        for (PendingRow& row : rows) {
            std::size_t begin = 0;
            for (std::size_t at : wrap_positions(row.glyphs, request.width_limit, request.break_anywhere)) {
                wrapped.push_back(row_part(row, begin, at));
                begin = at;
            }
            wrapped.push_back(row_part(row, begin, row.glyphs.size()));
        }
        rows = std::move(wrapped);
    }

    if (request.row_limit && rows.size() > std::max<std::uint32_t>(*request.row_limit, 1)) {
        rows.resize(std::max<std::uint32_t>(*request.row_limit, 1));
        galley.elided = true;
        PendingRow& last = rows.back();
        const TextGlyph model = last.glyphs.empty() ? TextGlyph{} : last.glyphs.back();
        const float size =
            last.glyphs.empty() ? (request.sections.empty() ? 12.0f : request.sections.back().size) : model.size;
        const ChainGlyph ellipsis = chain_glyph(request.fonts, kEllipsisChar, size);
        if (limited) {
            while (!last.glyphs.empty() && row_width(last.glyphs) + ellipsis.advance > request.width_limit) {
                last.glyphs.pop_back();
            }
        }
        TextGlyph dots = model;
        dots.character = kEllipsisChar;
        dots.face = ellipsis.face;
        dots.glyph = ellipsis.glyph;
        dots.size = size;
        dots.advance = ellipsis.advance;
        dots.x = last.glyphs.empty() ? 0.0f : last.glyphs.back().x + last.glyphs.back().advance;
        if (last.glyphs.empty() && !request.sections.empty()) dots.color = request.sections.back().color;
        last.glyphs.push_back(dots);
    }

    float top = 0.0f;
    bool first = true;
    for (PendingRow& pending : rows) {
        TextRow row;
        const float width = row_width(pending.glyphs);
        const float shift = request.justify == JustifyH::Center  ? -width / 2.0f
                            : request.justify == JustifyH::Right ? -width
                                                                 : 0.0f;
        const float start = row_start(pending.glyphs);
        for (TextGlyph& glyph : pending.glyphs) glyph.x += shift - start;
        row.glyphs = std::move(pending.glyphs);
        row.rect = {{shift, top}, {shift + width, top + pending.height}};
        row.baseline = top + pending.ascent;
        top += pending.height;
        if (first) {
            galley.rect = row.rect;
            first = false;
        } else {
            galley.rect.min.x = std::min(galley.rect.min.x, row.rect.min.x);
            galley.rect.max.x = std::max(galley.rect.max.x, row.rect.max.x);
            galley.rect.max.y = row.rect.max.y;
        }
        galley.rows.push_back(std::move(row));
    }
    return galley;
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

LaidOutFontString layout_font_string(FontStringState& state, const GameTextServices& services, std::string_view text,
                                     const TextStyle& style, const Color& color, float alpha, std::optional<Rect> box,
                                     bool bounded_width, bool bounded_height, float scale) {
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
    std::vector<TextRun> runs = parse_text_runs(text, color, resolver);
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

    if (!box || !bounded_width || !(box->width() > 1.0f) || result.natural_size.x <= box->width() + 0.5f * scale) {
        return result;
    }
    float width_limit = inf;
    std::optional<std::uint32_t> row_limit;
    if (style.word_wrap) {
        const TextMeasure measure = measure_text(format.fonts, text, style, box->width() / scale);
        runs = insert_wrap_breaks(std::move(runs), *measure.line_breaks);
        if (style.max_lines != 0) row_limit = style.max_lines;
    } else {
        width_limit = box->width();
        row_limit = 1;
    }
    TextLayoutRequest request =
        build_text_layout_request(runs, style, format, scale, alpha, width_limit, row_limit, row_limit.has_value());
    result.galley = lay_out_text(request);
    result.inline_textures = collect_inline_textures(runs);

    const std::size_t rows = result.galley.rows.size();
    if (bounded_height && box->height() > 1.0f && result.galley.size().y > box->height() + 0.5f && rows >= 2) {
        const float row_height = result.galley.size().y / static_cast<float>(rows);
        const auto fitting = static_cast<std::uint32_t>(std::max(std::floor(box->height() / row_height), 1.0f));
        request.row_limit = fitting;
        request.break_anywhere = fitting == 1;
        result.galley = lay_out_text(request);
    }
    return result;
}

void paint_font_string(FontStringState& state, const GameTextServices& services, TextPainter& painter,
                       std::string_view text, const TextStyle& style, const Color& color, float alpha, Rect box,
                       bool bounded_width, bool bounded_height, float scale, float rotation) {
    if (text.empty()) return;
    const LaidOutFontString laid_out =
        layout_font_string(state, services, text, style, color, alpha, box, bounded_width, bounded_height, scale);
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
    return layout_font_string(state, services, text, style, kWhiteTextColor, 1.0f, std::nullopt, false, false, scale)
        .natural_size;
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

void GlyphAtlas::clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    slots_.clear();
    faces_.clear();
    shelf_x_ = shelf_y_ = shelf_height_ = 0;
    ++revision_;
}

std::optional<GlyphAtlas::Slot> GlyphAtlas::slot_for(const Key& key) {
    if (auto it = slots_.find(key); it != slots_.end()) return it->second;
    std::optional<Slot> slot;
    if (auto bitmap = key.face->rasterize(key.glyph, static_cast<float>(key.pixels)); bitmap && bitmap->width > 0) {
        // One pixel of space around each glyph keeps filtering from
        // bleeding between neighbours.
        const int w = bitmap->width + 1, h = bitmap->height + 1;
        if (w < kSize && h < kSize) {
            if (shelf_x_ + w > kSize) {
                shelf_x_ = 0;
                shelf_y_ += shelf_height_;
                shelf_height_ = 0;
            }
            if (shelf_y_ + h > kSize) {
                // Full: start again, the glyphs of this frame are rendered anew.
                clear();
            }
            Slot placed{shelf_x_, shelf_y_, bitmap->width, bitmap->height, bitmap->left, bitmap->top};
            for (int y = 0; y < bitmap->height; ++y) {
                for (int x = 0; x < bitmap->width; ++x) {
                    const std::uint8_t a = bitmap->coverage[static_cast<std::size_t>(y * bitmap->width + x)];
                    const std::size_t at = (static_cast<std::size_t>(placed.y + y) * kSize + placed.x + x) * 4;
                    pixels_[at] = pixels_[at + 1] = pixels_[at + 2] = pixels_[at + 3] = a;
                }
            }
            shelf_x_ += w;
            shelf_height_ = std::max(shelf_height_, h);
            ++revision_;
            slot = placed;
        }
    }
    slots_.emplace(key, slot);
    return slot;
}

std::vector<GlyphQuad> GlyphAtlas::quads(const TextGalley& galley, Vec2 position, std::optional<Rgba> override_color,
                                         float angle, float pixels_per_point) {
    std::vector<GlyphQuad> quads;
    const float ppp = std::isfinite(pixels_per_point) ? std::max(pixels_per_point, 0.01f) : 1.0f;
    for (const FontFaceHandle& face : galley.fonts) faces_.emplace(face.get(), face);
    for (const TextRow& row : galley.rows) {
        for (const TextGlyph& glyph : row.glyphs) {
            if (glyph.face == nullptr || !faces_.contains(glyph.face)) continue;
            const int pixels =
                std::clamp(static_cast<int>(std::lround(glyph.size * ppp)), 1, static_cast<int>(kMaxGlyphPixels));
            const auto slot = slot_for({glyph.face, glyph.glyph, pixels});
            if (!slot) continue;
            // Sizes above the rendering limit scale the bitmap.
            const float to_points = glyph.size / static_cast<float>(pixels);
            const float left = position.x + glyph.x + static_cast<float>(slot->left) * to_points;
            const float top = position.y + row.baseline - static_cast<float>(slot->top) * to_points;
            const float w = static_cast<float>(slot->width) * to_points;
            const float h = static_cast<float>(slot->height) * to_points;
            GlyphQuad quad;
            quad.corners = {Vec2{left, top}, Vec2{left + w, top}, Vec2{left, top + h}, Vec2{left + w, top + h}};
            if (angle != 0.0f) {
                for (Vec2& corner : quad.corners) corner = rotate_about(corner, position, angle);
            }
            const float inv = 1.0f / static_cast<float>(kSize);
            quad.uv = {{static_cast<float>(slot->x) * inv, static_cast<float>(slot->y) * inv},
                       {static_cast<float>(slot->x + slot->width) * inv,
                        static_cast<float>(slot->y + slot->height) * inv}};
            quad.color = override_color.value_or(glyph.color);
            quads.push_back(quad);
        }
    }
    return quads;
}

}  // namespace skv
