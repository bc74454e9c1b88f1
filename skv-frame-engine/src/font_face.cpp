/*
 * Wraps a FreeType face that is parsed from memory, and answers questions about its metrics,
 * glyphs and bitmaps. parse creates the face under the library lock and stores the vertical
 * metrics once; later queries that go to FreeType take the face's own lock. Metrics, advances and
 * kerning are in unscaled font units, while rasterize works in pixels.
 */
#include "skv/frame_engine/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <mutex>

namespace skv {

namespace {

// One FreeType library for the process. FreeType asks for a lock around
// creating and destroying faces of one library; each face then has a lock
// of its own, since a face may be used from the UI thread and a worker.
struct FreeTypeLibrary {
    FT_Library library = nullptr;
    std::mutex lock;

    // A failed start leaves the pointer null, which parse checks before using it.
    FreeTypeLibrary() { FT_Init_FreeType(&library); }
};

FreeTypeLibrary& freetype() {
    // Left alive to the end of the process, so faces destroyed by static
    // destructors still find their library.
    static FreeTypeLibrary* instance = new FreeTypeLibrary();
    return *instance;
}

}  // namespace

struct FontFace::Impl {
    // FreeType reads from this buffer without copying it, so it must live as long as the face. The
    // destructor body runs before members are destroyed, so FT_Done_Face still finds the bytes.
    FontBytes bytes;
    FT_Face face = nullptr;
    // Mutable because the const queries lock it: FreeType changes state inside the face even when
    // only asked for a glyph.
    mutable std::mutex lock;
    float ascent = 0.0f;
    float descent = 0.0f;
    float line_gap = 0.0f;
    std::optional<std::uint16_t> units_per_em;

    ~Impl() {
        if (face == nullptr) return;
        std::lock_guard guard(freetype().lock);
        FT_Done_Face(face);
    }
};

Result<std::shared_ptr<const FontFace>, std::string> FontFace::parse(FontBytes bytes) {
    if (!bytes || bytes->empty()) return unexpected(std::string("the font file is empty"));
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    FreeTypeLibrary& library = freetype();
    {
        // The scope ends the library lock before the face is read. On a failed parse the guard is
        // also released before impl is destroyed, as it was declared later.
        std::lock_guard guard(library.lock);
        if (library.library == nullptr) return unexpected(std::string("the font engine did not start"));
        const FT_Error error = FT_New_Memory_Face(library.library, impl->bytes->data(),
                                                  static_cast<FT_Long>(impl->bytes->size()), 0, &impl->face);
        if (error != 0) {
            impl->face = nullptr;
            // FreeType returns null here when built without its error texts.
            const char* reason = FT_Error_String(error);
            return unexpected(std::string(reason != nullptr ? reason : "the font does not parse"));
        }
    }
    FT_Face face = impl->face;
    if (face->units_per_EM != 0) impl->units_per_em = face->units_per_EM;
    // The horizontal header holds the metrics as the file states them.
    if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
        impl->ascent = hhea->Ascender;
        impl->descent = hhea->Descender;
        impl->line_gap = hhea->Line_Gap;
    } else {
        impl->ascent = face->ascender;
        impl->descent = face->descender;
        // The gap is what the line height leaves beyond ascent and descent. With height 1200,
        // ascender 900 and descender -200, it is 1200 - 1100 = 100.
        impl->line_gap = static_cast<float>(face->height - (face->ascender - face->descender));
    }
    return std::shared_ptr<const FontFace>(new FontFace(std::move(impl)));
}

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontFace::~FontFace() = default;

// These four read without the lock, since parse fills the values before the face is handed out and
// nothing changes them afterwards.
std::optional<std::uint16_t> FontFace::units_per_em() const { return impl_->units_per_em; }
float FontFace::ascent() const { return impl_->ascent; }
float FontFace::descent() const { return impl_->descent; }
float FontFace::line_gap() const { return impl_->line_gap; }

// A character the font lacks gives glyph 0.
std::uint32_t FontFace::glyph_index(char32_t ch) const {
    std::lock_guard guard(impl_->lock);
    return FT_Get_Char_Index(impl_->face, static_cast<FT_ULong>(ch));
}

float FontFace::advance(std::uint32_t glyph) const {
    std::lock_guard guard(impl_->lock);
    FT_Fixed advance = 0;
    // FT_LOAD_NO_SCALE makes the result plain font units, so it does not depend on the size a
    // rasterize call last set.
    if (FT_Get_Advance(impl_->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0.0f;
    return static_cast<float>(advance);
}

float FontFace::kerning(std::uint32_t left, std::uint32_t right) const {
    std::lock_guard guard(impl_->lock);
    if (!FT_HAS_KERNING(impl_->face)) return 0.0f;
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(impl_->face, left, right, FT_KERNING_UNSCALED, &delta) != 0) return 0.0f;
    return static_cast<float>(delta.x);
}

std::optional<GlyphBitmap> FontFace::rasterize(std::uint32_t glyph, float pixel_size) const {
    // Written as a negation so that NaN is refused too.
    if (!(pixel_size > 0.0f)) return std::nullopt;
    const float size = std::min(pixel_size, kMaxGlyphPixels);
    // Held until the pixels are copied out, because the size and the glyph slot belong to the face
    // and the next call overwrites them.
    std::lock_guard guard(impl_->lock);
    FT_Face face = impl_->face;
    // Sizes are in 1/64 units, and at 72 dpi one point is one pixel: 13.5 becomes 864.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64.0f), 72, 72) != 0) return std::nullopt;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0) return std::nullopt;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return std::nullopt;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // An empty bitmap, as for a space, passes and gives a result with no coverage. Other bitmaps
    // must be 8-bit grey with rows stored top down, which the copy below assumes.
    if (bitmap.width != 0 && bitmap.rows != 0 && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.pitch < 0)) {
        return std::nullopt;
    }
    GlyphBitmap out;
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int row = 0; row < out.height; ++row) {
        // Source rows may be padded, while the output is packed. With width 5 and pitch 8, row 2
        // is read from byte 16 and written at 10.
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::copy(source, source + out.width, out.coverage.begin() + static_cast<std::ptrdiff_t>(row) * out.width);
    }
    return out;
}

const FontBytes& FontFace::bytes() const { return impl_->bytes; }

}  // namespace skv
