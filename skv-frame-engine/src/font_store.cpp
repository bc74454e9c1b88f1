/*
 * Loads fonts by path and measures text with them, keeping both results in caches. A measurement
 * looks in its cache first, and on a miss builds a chain of the style's font and the fallbacks,
 * which may load a font through the source. Replacing the source or the fallbacks drops the
 * measurements that depended on them and takes a new revision. The methods share caches and a
 * scratch key without locking, so calls on one store must not overlap.
 */
#include "skv/frame_engine/font_store.h"

#include <bit>
#include <functional>

namespace skv {

namespace {

// Keys compare floats by their bits, so equality is exact: 0.0 and -0.0 are separate entries, and
// a NaN matches the same NaN.
std::uint32_t float_bits(float value) { return std::bit_cast<std::uint32_t>(value); }

std::string_view style_font_path(const TextStyle& style) {
    return style.font_path && !style.font_path->empty() ? std::string_view(*style.font_path) : kDefaultFontPath;
}

}  // namespace

namespace {

// Writes into the caller's string so its storage can be reused. Fonts/A.TTF becomes fonts\a.ttf;
// bytes outside ASCII stay as they are.
void normalize_font_path_into(std::string& key, std::string_view path) {
    key.assign(path);
    for (char& c : key) {
        if (c == '/') c = '\\';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

}  // namespace

std::string normalize_font_path(std::string_view path) {
    std::string key;
    normalize_font_path_into(key, path);
    return key;
}

// The view borrows font and text from the key, so it is valid only while the key lives.
FontStore::MeasureKeyView FontStore::view_of(const MeasureKey& key) {
    return {key.font, key.size_bits, key.spacing_bits, key.word_wrap, key.max_lines, key.wrap_width_bits, key.text};
}

std::size_t FontStore::MeasureKeyHash::operator()(const MeasureKeyView& key) const {
    std::size_t hash = std::hash<std::string_view>()(key.text);
    const auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
    mix(std::hash<std::string_view>()(key.font));
    mix(key.size_bits);
    mix(key.spacing_bits);
    mix(key.word_wrap ? 1 : 0);
    mix(key.max_lines);
    // Adding 1 keeps a width of 0.0, whose bits are 0, apart from no width at all. The sum is
    // 64-bit, so it cannot wrap.
    mix(key.wrap_width_bits ? *key.wrap_width_bits + 1ULL : 0ULL);
    return hash;
}

void FontStore::set_font_source(std::shared_ptr<const AssetFileReader> reader) {
    source_ = std::move(reader);
    // Failed loads are cached too, so they must go as well for the new source to be asked again.
    fonts_.clear();
    measures_.clear();
    revision_ = new_measurer_revision();
}

void FontStore::set_fallback_fonts(std::vector<FontFaceHandle> faces) {
    fallbacks_ = std::move(faces);
    // Drops a maker still waiting to run, which would otherwise replace these faces at the next
    // fonts_for_style call. Loaded fonts stay, as they do not depend on the fallbacks.
    make_fallbacks_ = nullptr;
    measures_.clear();
    revision_ = new_measurer_revision();
}

// The maker runs in the first fonts_for_style call after this, and not at all if no text needs
// fonts before it is replaced.
void FontStore::set_fallback_fonts_when_needed(std::function<std::vector<FontFaceHandle>()> make) {
    fallbacks_.clear();
    make_fallbacks_ = std::move(make);
    measures_.clear();
    revision_ = new_measurer_revision();
}

Result<LoadedFont, std::string> FontStore::font_for_path(std::string_view path) {
    if (path.empty()) path = kDefaultFontPath;
    std::string key = normalize_font_path(path);
    // A remembered failure is returned here as well, so a missing or broken font is read once and
    // not on every call.
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;

    Result<LoadedFont, std::string> result = unexpected(std::string("no font source is set up"));
    if (source_ && *source_) {
        // The source receives the path as given; the normalized form serves only as the cache key.
        auto bytes = (*source_)(path);
        if (!bytes) {
            result = unexpected(std::move(bytes).error());
        } else {
            // The face and the LoadedFont share this one buffer. It is moved into the result only
            // after parse has taken its own reference.
            auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes).value());
            auto face = FontFace::parse(shared);
            if (face) {
                result = LoadedFont{std::move(face).value(), std::move(shared)};
            } else {
                result = unexpected(std::string("InvalidFont"));
            }
        }
    }
    fonts_.insert_or_assign(std::move(key), result);
    return result;
}

Result<FontBytes, std::string> FontStore::font_data(std::string_view path) {
    auto font = font_for_path(path);
    if (!font) return unexpected(std::move(font).error());
    return font->bytes;
}

FontChain FontStore::fonts_for_style(const TextStyle& style) {
    if (make_fallbacks_) {
        fallbacks_ = make_fallbacks_();
        make_fallbacks_ = nullptr;
    }
    FontChain chain;
    chain.reserve(fallbacks_.size() + 1);
    // The style's font leads, so it is preferred over the fallbacks. If it fails to load it is
    // left out, and the chain may then start with a fallback or be empty.
    if (auto font = font_for_path(style_font_path(style))) chain.push_back(font->face);
    chain.insert(chain.end(), fallbacks_.begin(), fallbacks_.end());
    return chain;
}

TextMeasure FontStore::measure_text_cached(std::string_view text, const TextStyle& style,
                                           std::optional<float> wrap_width) {
    // Empty text needs no font and never enters the cache; its list of offsets is an empty vector,
    // not null.
    if (text.empty()) return TextMeasure{std::make_shared<const std::vector<std::size_t>>(), 0.0f, 0.0f, 0};
    normalize_font_path_into(key_font_, style_font_path(style));
    // Whatever in the style affects the measurement has to be part of this key, or two styles
    // would share one result. The key only borrows its strings, so a hit copies no text.
    const MeasureKeyView key{key_font_,
                             float_bits(style.font_size),
                             float_bits(style.spacing),
                             style.word_wrap,
                             style.max_lines,
                             wrap_width ? std::optional<std::uint32_t>(float_bits(*wrap_width)) : std::nullopt,
                             text};
    if (auto it = measures_.find(key); it != measures_.end()) return it->second;
    TextMeasure measure = measure_text(fonts_for_style(style), text, style, wrap_width);
    // The whole cache is emptied at the limit instead of dropping single entries. The key stays
    // valid, as it views key_font_ and the caller's text and not a cache entry.
    if (measures_.size() >= kMeasureCacheLimit) measures_.clear();
    // The stored key owns copies of both strings, since key_font_ is rewritten by the next call
    // and the text belongs to the caller.
    measures_.emplace(MeasureKey{key_font_, key.size_bits, key.spacing_bits, key.word_wrap, key.max_lines,
                                 key.wrap_width_bits, std::string(text)},
                      measure);
    return measure;
}

TextSize FontStore::measure_text_size(std::string_view text, const TextStyle& style,
                                      std::optional<float> wrap_width) {
    const TextMeasure measure = measure_text_cached(text, style, wrap_width);
    return {measure.width, measure.height, measure.lines};
}

std::optional<HitLine> FontStore::hit_test_text(std::string_view text, const TextStyle& style, float box_width,
                                                float box_height, float point_x, float point_y) {
    if (text.empty()) return std::nullopt;
    // The skv:: prefix is needed because the member of the same name hides the free function.
    // Results are not cached, but the fonts come from the same chain as for measuring.
    return skv::hit_test_text(fonts_for_style(style), text, style, box_width, box_height, point_x, point_y);
}

TextSize FontStore::measure(std::string_view text, const TextStyle& style, std::optional<float> wrap_width) {
    return measure_text_size(text, style, wrap_width);
}

}  // namespace skv
