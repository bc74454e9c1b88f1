#include "theme/glyphs_on_demand.h"

#include <imgui_internal.h>
// The rectangle packer's declarations come first so that the rasteriser's
// header uses them rather than declaring its own opaque rectangle.
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace skv {

namespace {

// The packer's tallest canvas, as the toolkit's builder has it: the atlas
// is cut to the rows its glyphs use afterwards.
constexpr int kTallestCanvas = 1024 * 32;
// The side of the squares that index glyph places for the draw data's look-ups.
constexpr int kCellSize = 32;
// Slots of the memo of corners that need no drawing; a power of two.
constexpr int kSettledCornerBits = 12;
// No corner's key: the bits of a NaN pair, which no look-up settles.
constexpr std::uint64_t kNoCorner = ~std::uint64_t{0};

struct Source {
    stbtt_fontinfo info{};
    float scale = 0;
    std::vector<int> codepoints;
    std::vector<int> glyph_indices;
    std::vector<stbrp_rect> rects;
};

// Where the rasteriser puts the first sample of an oversampled glyph, as
// its packer computes it.
float oversample_shift(int oversample) {
    if (oversample == 0) return 0.0f;
    return static_cast<float>(-(oversample - 1)) / (2.0f * static_cast<float>(oversample));
}

int atlas_width(const ImFontAtlas& atlas, int total_surface) {
    if (atlas.TexDesiredWidth > 0) return atlas.TexDesiredWidth;
    const int side = static_cast<int>(std::sqrt(static_cast<float>(total_surface))) + 1;
    if (side >= 4096 * 0.7f) return 4096;
    if (side >= 2048 * 0.7f) return 2048;
    if (side >= 1024 * 0.7f) return 1024;
    return 512;
}

}  // namespace

// One glyph whose pixels wait: the packer's rectangle for it (its padding
// included) and the place its pixels take.
struct PendingGlyph {
    std::uint32_t face = 0;
    int codepoint = 0;
    stbrp_rect rect{};
    int x = 0, y = 0, width = 0, height = 0;
    bool drawn = false;
};

// A face at one size as the glyphs are drawn from it.
struct FaceAtSize {
    stbtt_fontinfo info{};
    float size_pixels = 0;
    unsigned char oversample_h = 1, oversample_v = 1;
    float multiply = 1.0f;
};

struct GlyphsOnDemand::Layout {
    ImFontAtlas* atlas = nullptr;
    std::vector<FaceAtSize> faces;
    std::vector<PendingGlyph> glyphs;
    std::size_t undrawn = 0;
    int columns = 0, rows = 0;
    // For each square of the atlas, the glyphs whose places touch it:
    // cell_glyphs[cell_start[c] .. cell_start[c + 1]).
    std::vector<std::uint32_t> cell_start;
    std::vector<std::uint32_t> cell_glyphs;
    // For each square, how many of the glyphs touching it wait to be drawn:
    // once every glyph a frame shows is drawn, a frame's look-ups end here.
    std::vector<std::uint32_t> cell_undrawn;
    // Corners of the atlas, as the bits of their texture coordinates, found
    // to need no drawing: on a drawn glyph, in a square with every glyph
    // drawn, or on no glyph. That stays true while the layout lives, and a
    // frame shows mostly glyphs drawn long before, whose places in the
    // glyph list would otherwise be read again, each a miss of the cache.
    // By a hash of the key; a later corner takes the slot over.
    std::vector<std::uint64_t> settled_corners = std::vector<std::uint64_t>(std::size_t{1} << kSettledCornerBits,
                                                                            kNoCorner);

    std::uint64_t& settled_slot(std::uint64_t corner) {
        return settled_corners[(corner * 0x9E3779B97F4A7C15ull) >> (64 - kSettledCornerBits)];
    }

    std::size_t cell_of(float px, float py) const {
        const int column = std::min(static_cast<int>(px) / kCellSize, columns - 1);
        const int row = std::min(static_cast<int>(py) / kCellSize, rows - 1);
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column);
    }

    template <typename Visit>
    void each_cell(const PendingGlyph& g, Visit&& visit) const {
        const int last_column = std::min((g.x + g.width) / kCellSize, columns - 1);
        const int last_row = std::min((g.y + g.height) / kCellSize, rows - 1);
        for (int r = g.y / kCellSize; r <= last_row; ++r) {
            for (int c = g.x / kCellSize; c <= last_column; ++c) {
                visit(static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c));
            }
        }
    }

    // The glyph whose place (edges included) holds the atlas point, if any.
    const PendingGlyph* glyph_at(float px, float py, std::size_t* index) const {
        if (!(px >= 0) || !(py >= 0)) return nullptr;
        const std::size_t cell = cell_of(px, py);
        for (std::uint32_t k = cell_start[cell]; k < cell_start[cell + 1]; ++k) {
            const PendingGlyph& g = glyphs[cell_glyphs[k]];
            if (px >= static_cast<float>(g.x) && px <= static_cast<float>(g.x + g.width) &&
                py >= static_cast<float>(g.y) && py <= static_cast<float>(g.y + g.height)) {
                if (index != nullptr) *index = cell_glyphs[k];
                return &g;
            }
        }
        return nullptr;
    }

    void index_places() {
        columns = std::max(1, (atlas->TexWidth + kCellSize - 1) / kCellSize);
        rows = std::max(1, (atlas->TexHeight + kCellSize - 1) / kCellSize);
        const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
        cell_start.assign(cells + 1, 0);
        for (const PendingGlyph& g : glyphs) each_cell(g, [&](std::size_t cell) { ++cell_start[cell + 1]; });
        for (std::size_t c = 0; c < cells; ++c) cell_start[c + 1] += cell_start[c];
        cell_glyphs.assign(cell_start[cells], 0);
        std::vector<std::uint32_t> filled(cell_start.begin(), cell_start.end() - 1);
        for (std::uint32_t i = 0; i < glyphs.size(); ++i) {
            each_cell(glyphs[i], [&](std::size_t cell) { cell_glyphs[filled[cell]++] = i; });
        }
        cell_undrawn.assign(cells, 0);
        for (const PendingGlyph& g : glyphs) {
            if (!g.drawn) each_cell(g, [&](std::size_t cell) { ++cell_undrawn[cell]; });
        }
    }
};

// The atlas holds a pointer to the hook's first member; the builder finds
// the hook, and through it the owner, from that pointer.
struct GlyphsOnDemand::BuilderHook {
    ImFontBuilderIO io;
    GlyphsOnDemand* owner;
};
GlyphsOnDemand::GlyphsOnDemand() : hook_(new BuilderHook{{&GlyphsOnDemand::build}, this}) {
    static_assert(std::is_standard_layout_v<BuilderHook>);
}

GlyphsOnDemand::~GlyphsOnDemand() = default;

void GlyphsOnDemand::install(ImFontAtlas& atlas) { atlas.FontBuilderIO = &hook_->io; }

bool GlyphsOnDemand::build(ImFontAtlas* atlas) {
    const auto* hook = reinterpret_cast<const BuilderHook*>(atlas->FontBuilderIO);
    return hook->owner->lay_out(*atlas);
}

// The toolkit's own builder's layout step by step (which glyphs each face
// gives, their boxes, the packing order, the texture's size, the glyph
// records), with the rasterising left for later.
bool GlyphsOnDemand::lay_out(ImFontAtlas& atlas) {
    layout_.reset();
    ImFontAtlasBuildInit(&atlas);
    atlas.TexID = ImTextureID{};
    atlas.TexWidth = atlas.TexHeight = 0;
    atlas.TexUvScale = ImVec2(0, 0);
    atlas.TexUvWhitePixel = ImVec2(0, 0);
    atlas.ClearTexData();

    // Which glyphs each face gives: a codepoint goes to the first face of its
    // font that has it, in codepoint order.
    std::vector<Source> sources(static_cast<std::size_t>(atlas.ConfigData.Size));
    std::vector<std::vector<bool>> taken(static_cast<std::size_t>(atlas.Fonts.Size));
    for (int i = 0; i < atlas.ConfigData.Size; ++i) {
        const ImFontConfig& config = atlas.ConfigData[i];
        Source& source = sources[static_cast<std::size_t>(i)];
        int font = 0;
        while (font < atlas.Fonts.Size && atlas.Fonts[font] != config.DstFont) ++font;
        if (font == atlas.Fonts.Size) return false;
        const auto* data = static_cast<const unsigned char*>(config.FontData);
        const int offset = stbtt_GetFontOffsetForIndex(data, config.FontNo);
        if (offset < 0 || !stbtt_InitFont(&source.info, data, offset)) return false;
        const ImWchar* ranges = config.GlyphRanges != nullptr ? config.GlyphRanges : atlas.GetGlyphRangesDefault();
        int highest = 0;
        for (const ImWchar* r = ranges; r[0] != 0 && r[1] != 0; r += 2) highest = std::max(highest, static_cast<int>(r[1]));
        std::vector<bool> wanted(static_cast<std::size_t>(highest) + 1);
        std::vector<bool>& font_taken = taken[static_cast<std::size_t>(font)];
        if (font_taken.size() < wanted.size()) font_taken.resize(wanted.size());
        for (const ImWchar* r = ranges; r[0] != 0 && r[1] != 0; r += 2) {
            for (int codepoint = r[0]; codepoint <= static_cast<int>(r[1]); ++codepoint) {
                if (font_taken[static_cast<std::size_t>(codepoint)]) continue;
                if (stbtt_FindGlyphIndex(&source.info, codepoint) == 0) continue;
                font_taken[static_cast<std::size_t>(codepoint)] = true;
                wanted[static_cast<std::size_t>(codepoint)] = true;
            }
        }
        for (int codepoint = 0; codepoint <= highest; ++codepoint) {
            if (wanted[static_cast<std::size_t>(codepoint)]) source.codepoints.push_back(codepoint);
        }
    }

    // Each glyph's box at its size, with the padding that keeps neighbours
    // out of its filtered edge.
    const int padding = atlas.TexGlyphPadding;
    int total_surface = 0;
    for (int i = 0; i < atlas.ConfigData.Size; ++i) {
        const ImFontConfig& config = atlas.ConfigData[i];
        Source& source = sources[static_cast<std::size_t>(i)];
        source.scale = config.SizePixels > 0 ? stbtt_ScaleForPixelHeight(&source.info, config.SizePixels)
                                             : stbtt_ScaleForMappingEmToPixels(&source.info, -config.SizePixels);
        source.rects.resize(source.codepoints.size());
        source.glyph_indices.resize(source.codepoints.size());
        for (std::size_t g = 0; g < source.codepoints.size(); ++g) {
            const int glyph = stbtt_FindGlyphIndex(&source.info, source.codepoints[g]);
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetGlyphBitmapBoxSubpixel(&source.info, glyph, source.scale * static_cast<float>(config.OversampleH),
                                            source.scale * static_cast<float>(config.OversampleV), 0, 0, &x0, &y0, &x1, &y1);
            source.glyph_indices[g] = glyph;
            source.rects[g] = stbrp_rect{};
            source.rects[g].w = static_cast<stbrp_coord>(x1 - x0 + padding + config.OversampleH - 1);
            source.rects[g].h = static_cast<stbrp_coord>(y1 - y0 + padding + config.OversampleV - 1);
            total_surface += source.rects[g].w * source.rects[g].h;
        }
    }

    // The toolkit's own rectangles (mouse cursors, lines) first, in the
    // corner, then each face's glyphs.
    atlas.TexWidth = atlas_width(atlas, total_surface);
    atlas.TexHeight = 0;
    stbtt_pack_context packer{};
    stbtt_PackBegin(&packer, nullptr, atlas.TexWidth, kTallestCanvas, 0, padding, nullptr);
    ImFontAtlasBuildPackCustomRects(&atlas, packer.pack_info);
    for (Source& source : sources) {
        if (source.rects.empty()) continue;
        stbrp_pack_rects(static_cast<stbrp_context*>(packer.pack_info), source.rects.data(),
                         static_cast<int>(source.rects.size()));
        for (const stbrp_rect& rect : source.rects) {
            if (rect.was_packed) atlas.TexHeight = std::max(atlas.TexHeight, rect.y + rect.h);
        }
    }
    stbtt_PackEnd(&packer);
    atlas.TexHeight = (atlas.Flags & ImFontAtlasFlags_NoPowerOfTwoHeight) != 0 ? atlas.TexHeight + 1
                                                                               : ImUpperPowerOfTwo(atlas.TexHeight);
    atlas.TexUvScale = ImVec2(1.0f / static_cast<float>(atlas.TexWidth), 1.0f / static_cast<float>(atlas.TexHeight));
    const std::size_t pixel_count = static_cast<std::size_t>(atlas.TexWidth) * static_cast<std::size_t>(atlas.TexHeight);
    atlas.TexPixelsAlpha8 = static_cast<unsigned char*>(IM_ALLOC(pixel_count));
    std::memset(atlas.TexPixelsAlpha8, 0, pixel_count);

    auto layout = std::make_unique<Layout>();
    layout->atlas = &atlas;
    for (int i = 0; i < atlas.ConfigData.Size; ++i) {
        ImFontConfig& config = atlas.ConfigData[i];
        Source& source = sources[static_cast<std::size_t>(i)];
        const auto face = static_cast<std::uint32_t>(layout->faces.size());
        layout->faces.push_back(FaceAtSize{source.info, config.SizePixels, static_cast<unsigned char>(config.OversampleH),
                                           static_cast<unsigned char>(config.OversampleV), config.RasterizerMultiply});
        if (source.codepoints.empty()) continue;

        ImFont* font = config.DstFont;
        const float font_scale = stbtt_ScaleForPixelHeight(&source.info, config.SizePixels);
        int ascent = 0, descent = 0, line_gap = 0;
        stbtt_GetFontVMetrics(&source.info, &ascent, &descent, &line_gap);
        ImFontAtlasBuildSetupFont(&atlas, font, &config, ImFloor(ascent * font_scale + (ascent > 0 ? +1 : -1)),
                                  ImFloor(descent * font_scale + (descent > 0 ? +1 : -1)));
        const float offset_x = config.GlyphOffset.x;
        const float offset_y = config.GlyphOffset.y + IM_ROUND(font->Ascent);

        // The records the rasteriser's packer would give each glyph.
        const float over_h = static_cast<float>(config.OversampleH);
        const float over_v = static_cast<float>(config.OversampleV);
        const float recip_h = 1.0f / over_h, recip_v = 1.0f / over_v;
        const float shift_x = oversample_shift(config.OversampleH), shift_y = oversample_shift(config.OversampleV);
        std::vector<stbtt_packedchar> placed(source.codepoints.size());
        for (std::size_t g = 0; g < source.codepoints.size(); ++g) {
            const stbrp_rect& rect = source.rects[g];
            if (!rect.was_packed || rect.w == 0 || rect.h == 0) continue;
            PendingGlyph pending;
            pending.face = face;
            pending.codepoint = source.codepoints[g];
            pending.rect = rect;
            pending.x = rect.x + padding;
            pending.y = rect.y + padding;
            pending.width = rect.w - padding;
            pending.height = rect.h - padding;
            const int glyph = source.glyph_indices[g];
            int advance = 0, left_bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetGlyphHMetrics(&source.info, glyph, &advance, &left_bearing);
            stbtt_GetGlyphBitmapBox(&source.info, glyph, source.scale * over_h, source.scale * over_v, &x0, &y0, &x1, &y1);
            stbtt_packedchar& pc = placed[g];
            pc.x0 = static_cast<unsigned short>(pending.x);
            pc.y0 = static_cast<unsigned short>(pending.y);
            pc.x1 = static_cast<unsigned short>(pending.x + pending.width);
            pc.y1 = static_cast<unsigned short>(pending.y + pending.height);
            pc.xadvance = source.scale * static_cast<float>(advance);
            pc.xoff = static_cast<float>(x0) * recip_h + shift_x;
            pc.yoff = static_cast<float>(y0) * recip_v + shift_y;
            pc.xoff2 = static_cast<float>(x0 + pending.width) * recip_h + shift_x;
            pc.yoff2 = static_cast<float>(y0 + pending.height) * recip_v + shift_y;
            if (pending.width > 0 && pending.height > 0) layout->glyphs.push_back(pending);
        }
        for (std::size_t g = 0; g < source.codepoints.size(); ++g) {
            stbtt_aligned_quad q;
            float x = 0, y = 0;
            stbtt_GetPackedQuad(placed.data(), atlas.TexWidth, atlas.TexHeight, static_cast<int>(g), &x, &y, &q, 0);
            font->AddGlyph(&config, static_cast<ImWchar>(source.codepoints[g]), q.x0 + offset_x, q.y0 + offset_y,
                           q.x1 + offset_x, q.y1 + offset_y, q.s0, q.t0, q.s1, q.t1, placed[g].xadvance);
        }
    }
    layout->undrawn = layout->glyphs.size();
    layout->index_places();
    ImFontAtlasBuildFinish(&atlas);
    layout_ = std::move(layout);
    return true;
}

std::optional<AtlasRegion> GlyphsOnDemand::draw_glyph(std::size_t index, std::optional<AtlasRegion> region) {
    PendingGlyph& g = layout_->glyphs[index];
    if (g.drawn) return region;
    ImFontAtlas& atlas = *layout_->atlas;
    FaceAtSize& face = layout_->faces[g.face];
    // The rasteriser's packer draws the one glyph into its rectangle, with
    // its oversampling filters, as it would have drawn it among the rest.
    stbtt_pack_context packer{};
    packer.width = atlas.TexWidth;
    packer.height = atlas.TexHeight;
    packer.stride_in_bytes = atlas.TexWidth;
    packer.padding = atlas.TexGlyphPadding;
    packer.pixels = atlas.TexPixelsAlpha8;
    stbtt_packedchar placed{};
    stbtt_pack_range range{};
    range.font_size = face.size_pixels;
    range.array_of_unicode_codepoints = &g.codepoint;
    range.num_chars = 1;
    range.chardata_for_range = &placed;
    range.h_oversample = face.oversample_h;
    range.v_oversample = face.oversample_v;
    stbrp_rect rect = g.rect;
    stbtt_PackFontRangesRenderIntoRects(&packer, &face.info, &range, 1, &rect);
    if (face.multiply != 1.0f) {
        unsigned char table[256];
        ImFontAtlasBuildMultiplyCalcLookupTable(table, face.multiply);
        ImFontAtlasBuildMultiplyRectAlpha8(table, atlas.TexPixelsAlpha8, rect.x, rect.y, rect.w, rect.h, atlas.TexWidth);
    }
    g.drawn = true;
    --layout_->undrawn;
    layout_->each_cell(g, [&](std::size_t cell) { --layout_->cell_undrawn[cell]; });
    if (!region) return AtlasRegion{g.x, g.y, g.width, g.height};
    const int right = std::max(region->x + region->width, g.x + g.width);
    const int bottom = std::max(region->y + region->height, g.y + g.height);
    region->x = std::min(region->x, g.x);
    region->y = std::min(region->y, g.y);
    region->width = right - region->x;
    region->height = bottom - region->y;
    return region;
}

std::optional<AtlasRegion> GlyphsOnDemand::draw_shown_glyphs(const ImDrawData& data) {
    if (!layout_ || layout_->undrawn == 0 || layout_->atlas->TexPixelsAlpha8 == nullptr) return std::nullopt;
    const ImFontAtlas& atlas = *layout_->atlas;
    const ImVec2 white = atlas.TexUvWhitePixel;
    const auto width = static_cast<float>(atlas.TexWidth);
    const auto height = static_cast<float>(atlas.TexHeight);
    std::optional<AtlasRegion> region;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (command.UserCallback != nullptr || command.TextureId != atlas.TexID) continue;
            const ImDrawIdx* indices = list.IdxBuffer.Data + command.IdxOffset;
            const ImDrawVert* vertices = list.VtxBuffer.Data + command.VtxOffset;
            // Every corner of a glyph's two triangles lies in the glyph's
            // place, so one corner of each triangle finds every glyph shown.
            // A quad's second triangle starts at its first one's corner,
            // which was looked at already.
            for (unsigned int e = 0; e < command.ElemCount; e += 3) {
                if (e >= 3 && indices[e] == indices[e - 3]) continue;
                const ImDrawVert& vertex = vertices[indices[e]];
                if (vertex.uv.x == white.x && vertex.uv.y == white.y) continue;
                const float px = vertex.uv.x * width;
                const float py = vertex.uv.y * height;
                if (!(px >= 0) || !(py >= 0)) continue;
                const std::uint64_t corner = std::uint64_t{std::bit_cast<std::uint32_t>(vertex.uv.x)} << 32 |
                                             std::bit_cast<std::uint32_t>(vertex.uv.y);
                std::uint64_t& settled = layout_->settled_slot(corner);
                if (settled == corner) continue;
                if (layout_->cell_undrawn[layout_->cell_of(px, py)] != 0) {
                    std::size_t index = 0;
                    const PendingGlyph* glyph = layout_->glyph_at(px, py, &index);
                    if (glyph != nullptr && !glyph->drawn) {
                        region = draw_glyph(index, region);
                        if (layout_->undrawn == 0) return region;
                    }
                }
                settled = corner;
            }
        }
    }
    return region;
}

std::optional<AtlasRegion> GlyphsOnDemand::draw_all_glyphs() {
    if (!layout_ || layout_->atlas->TexPixelsAlpha8 == nullptr) return std::nullopt;
    std::optional<AtlasRegion> region;
    for (std::size_t i = 0; i < layout_->glyphs.size(); ++i) region = draw_glyph(i, region);
    return region;
}

bool GlyphsOnDemand::glyph_drawn(const ImFont& font, ImWchar codepoint) const {
    const ImFontGlyph* glyph = font.FindGlyphNoFallback(codepoint);
    if (!layout_ || glyph == nullptr || layout_->atlas != font.ContainerAtlas) return true;
    const ImFontAtlas& atlas = *layout_->atlas;
    const PendingGlyph* pending = layout_->glyph_at(glyph->U0 * static_cast<float>(atlas.TexWidth),
                                                    glyph->V0 * static_cast<float>(atlas.TexHeight), nullptr);
    return pending == nullptr || pending->drawn;
}

}  // namespace skv
