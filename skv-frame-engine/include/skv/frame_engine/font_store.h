#pragma once
// Where font files come from and the caches of loaded fonts and of text
// measurements. One store serves the game screen, the frame engine's layout
// and the Lua host functions; it is a plain class, and its owner shares it
// behind one mutex. hit_test_text needs the lock only while the fonts are
// chosen: fonts_for_style under the lock, then the free hit_test_text of
// text_layout.h without it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "skv/core/result.h"
#include "skv/frame_engine/font_face.h"
#include "skv/frame_engine/frame_record.h"
#include "skv/frame_engine/text_layout.h"

namespace skv {

// The font a style without a font path uses.
inline constexpr std::string_view kDefaultFontPath = "Fonts\\FRIZQT__.TTF";

// The measure cache is emptied whole when it would grow past this.
inline constexpr std::size_t kMeasureCacheLimit = 4096;

// Reads a file by the client's path (backslashes, any case) and answers its
// bytes or an error text.
using AssetFileReader = std::function<Result<std::vector<std::uint8_t>, std::string>(std::string_view path)>;

struct LoadedFont {
    FontFaceHandle face;
    FontBytes bytes;
};

// Every "/" becomes "\" and ASCII letters lower case.
std::string normalize_font_path(std::string_view path);

class FontStore final : public TextMeasurer {
public:
    // Replaces the source (none when null) and empties both caches.
    void set_font_source(std::shared_ptr<const AssetFileReader> reader);
    // Replaces the fallback faces and empties the measure cache.
    void set_fallback_fonts(std::vector<FontFaceHandle> faces);
    // The same with faces that `make` answers when text first needs them: a
    // run that measures no text never parses them.
    void set_fallback_fonts_when_needed(std::function<std::vector<FontFaceHandle>()> make);

    // The font of a path, loaded through the source once; failures are cached
    // like successes until the next set_font_source.
    Result<LoadedFont, std::string> font_for_path(std::string_view path);
    // The file's bytes for drawing.
    Result<FontBytes, std::string> font_data(std::string_view path);

    // The style's font when it loads, then every fallback face.
    FontChain fonts_for_style(const TextStyle& style);

    // wrap_width present = wrapping asked for.
    TextMeasure measure_text_cached(std::string_view text, const TextStyle& style, std::optional<float> wrap_width);
    TextSize measure_text_size(std::string_view text, const TextStyle& style, std::optional<float> wrap_width);
    std::optional<HitLine> hit_test_text(std::string_view text, const TextStyle& style, float box_width,
                                         float box_height, float point_x, float point_y);

    TextSize measure(std::string_view text, const TextStyle& style, std::optional<float> wrap_width) override;
    // Changes whenever the source or the fallback faces do.
    std::optional<std::uint64_t> answers_revision() const override { return revision_; }

    std::size_t measure_cache_size() const { return measures_.size(); }

private:
    struct MeasureKey {
        std::string font;
        std::uint32_t size_bits = 0;
        std::uint32_t spacing_bits = 0;
        bool word_wrap = true;
        std::uint32_t max_lines = 0;
        std::optional<std::uint32_t> wrap_width_bits;
        std::string text;
    };
    // The same key over borrowed text, so that a cache hit copies nothing.
    struct MeasureKeyView {
        std::string_view font;
        std::uint32_t size_bits = 0;
        std::uint32_t spacing_bits = 0;
        bool word_wrap = true;
        std::uint32_t max_lines = 0;
        std::optional<std::uint32_t> wrap_width_bits;
        std::string_view text;

        bool operator==(const MeasureKeyView&) const = default;
    };
    static MeasureKeyView view_of(const MeasureKey& key);
    struct MeasureKeyHash {
        using is_transparent = void;
        std::size_t operator()(const MeasureKeyView& key) const;
        std::size_t operator()(const MeasureKey& key) const { return (*this)(view_of(key)); }
    };
    struct MeasureKeyEqual {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return as_view(a) == as_view(b);
        }
        static MeasureKeyView as_view(const MeasureKeyView& key) { return key; }
        static MeasureKeyView as_view(const MeasureKey& key) { return view_of(key); }
    };

    std::shared_ptr<const AssetFileReader> source_;
    std::unordered_map<std::string, Result<LoadedFont, std::string>> fonts_;
    std::vector<FontFaceHandle> fallbacks_;
    std::function<std::vector<FontFaceHandle>()> make_fallbacks_;
    std::unordered_map<MeasureKey, TextMeasure, MeasureKeyHash, MeasureKeyEqual> measures_;
    // The normalised font path of the key being looked up, reused.
    std::string key_font_;
    std::uint64_t revision_ = new_measurer_revision();
};

}  // namespace skv
