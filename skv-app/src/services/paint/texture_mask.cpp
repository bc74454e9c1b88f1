/*
 * Bakes mask textures into the alpha of a base image on the CPU and uploads the result as one
 * texture. Mask names are first resolved to a file, a UV rectangle and a screen rectangle; a key
 * built from these and the base's parameters then selects a cached handle or starts a new
 * composition. Decoded source images are cached apart from composed handles, so dropping the
 * handles does not force the files to be read again. Mask positions count only relative to the
 * painted region, so moving both together reuses the texture.
 */
#include "skv/app/paint/texture_mask.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "skv/app/paint/asset_roots.h"
#include "skv/app/paint/region_paint.h"
#include "skv/app/paint/texture_library.h"
#include "skv/app/devlog/devlog.h"
#include "skv/casc/game_catalog_lookups.h"
#include "skv/frame_engine/draw_list.h"
#include "skv/frame_engine/frame_store.h"

namespace skv {

namespace {

// UL and LR of the record's own texture coordinates, mapped into the base
// rectangle of its file.
std::pair<PaintPoint, PaintPoint> mask_corners(const FrameRecord& record, const MaskUvRect& base) {
    PaintPoint ul = {0.0f, 0.0f};
    PaintPoint lr = {1.0f, 1.0f};
    // A quad takes precedence over plain coordinates. Only its first and last points are used, as
    // the upper left and lower right.
    if (record.tex_quad) {
        const auto& q = *record.tex_quad;
        ul = {q[0], q[1]};
        lr = {q[6], q[7]};
    } else if (record.tex_coords) {
        // The stored order is left, right, top, bottom, not corner by corner.
        const auto& [l, r, t, b] = *record.tex_coords;
        ul = {l, t};
        lr = {r, b};
    }
    // Coordinates are fractions of the base rectangle: with a base from 0.5 to 0.75, an x of 0.5
    // maps to 0.625.
    auto map = [&](PaintPoint p) {
        return PaintPoint{base.left + p.x * (base.right - base.left), base.top + p.y * (base.bottom - base.top)};
    };
    return {map(ul), map(lr)};
}

// Fixed-point form for cache keys: 0.1234 becomes 123, so differences below about a thousandth do
// not create new textures.
long long thousandths(float value) {
    const double scaled = std::round(static_cast<double>(value) * 1000.0);
    // A value that is not a number still gives a key, one no number gives.
    if (std::isnan(scaled)) return std::numeric_limits<long long>::min();
    // The clamp keeps huge values and infinities within the range of long long, where the cast is
    // defined, and clear of the minimum reserved above.
    return static_cast<long long>(std::clamp(scaled, -9e18, 9e18));
}

float relative(float value, float origin, float extent) { return (value - origin) / extent; }

// The larger of a and b, a value that is not a number counting as none.
float larger(float a, float b) {
    if (std::isnan(b)) return a;
    if (std::isnan(a)) return b;
    return std::max(a, b);
}

// Rounds to whole pixels between 1 and kMaxMaskedSide. The explicit test is needed because clamp
// lets a value that is not a number through, and casting that is undefined.
std::uint32_t output_side(float natural) {
    if (std::isnan(natural)) return 1;
    return static_cast<std::uint32_t>(std::clamp(std::round(natural), 1.0f, static_cast<float>(kMaxMaskedSide)));
}

// Gives the mask's alpha, 0 to 1, at a screen point. The point becomes a fraction of the mask's
// placement, is wrapped, and is then mapped into the UV rectangle: with left 10, width 20 and x 15
// the fraction is 0.25, which in UVs 0.5 to 1 samples at 0.625 if wrapping leaves it unchanged.
// The placement's width and height must not be zero; resolve_mask ensures this.
float mask_factor(const ResolvedMask& mask, const DecodedTexture& image, float x, float y) {
    const ScreenRect& p = mask.placement;
    const std::optional<float> mu = wrap_texture_coordinate(mask.wrap_h, (x - p.left) / p.width);
    const std::optional<float> mv = wrap_texture_coordinate(mask.wrap_v, (y - p.top) / p.height);
    // No coordinate means the wrap mode supplies a constant instead of a sample: full visibility
    // for ClampToWhite, otherwise none. The horizontal axis is decided first.
    if (!mu) return mask.wrap_h == WrapMode::ClampToWhite ? 1.0f : 0.0f;
    if (!mv) return mask.wrap_v == WrapMode::ClampToWhite ? 1.0f : 0.0f;
    const MaskUvRect& uv = mask.uv;
    return sample_bilinear(image, uv.left + (uv.right - uv.left) * *mu, uv.top + (uv.bottom - uv.top) * *mv)[3] /
           255.0f;
}

}  // namespace

// Returns nothing for a name that is unknown, is not a mask, is not shown, has no solved area or
// has no usable texture. Such a mask is left out of the composition and so hides nothing.
std::optional<ResolvedMask> resolve_mask(const FrameLayoutDag& store,
                                         const std::map<std::string, LayoutRect, std::less<>>& layout,
                                         const Db2GameCatalog* catalog, std::string_view name) {
    const FrameRecord* record = store.find(name);
    if (!record || record->frame_type != FrameType::MaskTexture || !frame_is_shown(store, name)) return std::nullopt;
    const auto solved = layout.find(name);
    // Written as a negated comparison so that a size that is not a number is rejected along with
    // zero and negative ones. Later code divides by both sizes.
    if (solved == layout.end() || !(solved->second.width > 0.0f) || !(solved->second.height > 0.0f)) {
        return std::nullopt;
    }
    if (!record->texture) return std::nullopt;
    ResolvedMask mask;
    MaskUvRect base;
    if (const auto* file = std::get_if<TextureFile>(&*record->texture)) {
        mask.file = file->path;
    } else if (const auto* atlas = std::get_if<TextureAtlas>(&*record->texture)) {
        const AtlasInfo* info = catalog ? find_atlas_info(*catalog, atlas->name) : nullptr;
        if (!info) return std::nullopt;
        // The atlas gives a numeric file id; as text it takes the same loading path as a file
        // name.
        mask.file = std::to_string(info->file);
        base = {info->left_tex_coord, info->right_tex_coord, info->top_tex_coord, info->bottom_tex_coord};
    } else {
        return std::nullopt;
    }
    const auto [ul, lr] = mask_corners(*record, base);
    mask.uv = {ul.x, lr.x, ul.y, lr.y};
    const LayoutRect& r = solved->second;
    mask.placement = {r.left, r.top, r.width, r.height};
    mask.wrap_h = record->wrap_h;
    mask.wrap_v = record->wrap_v;
    return mask;
}

// Keeps the order of names but skips those that do not resolve, so the result can be shorter and
// its indices need not match.
std::vector<ResolvedMask> resolve_masks(const FrameLayoutDag& store,
                                        const std::map<std::string, LayoutRect, std::less<>>& layout,
                                        const Db2GameCatalog* catalog, const std::vector<std::string>& names) {
    std::vector<ResolvedMask> masks;
    for (const std::string& name : names) {
        if (std::optional<ResolvedMask> mask = resolve_mask(store, layout, catalog, name)) {
            masks.push_back(std::move(*mask));
        }
    }
    return masks;
}

// Blends the four nearest texels and returns channels on the 0 to 255 scale, unrounded. An empty
// image or a pixel buffer too short for its stated size gives transparent black instead of reading
// out of bounds.
std::array<float, 4> sample_bilinear(const DecodedTexture& image, float u, float v) {
    const std::size_t width = image.width;
    const std::size_t height = image.height;
    if (width == 0 || height == 0 || image.pixels.size() < width * height * 4) return {0.0f, 0.0f, 0.0f, 0.0f};
    // Coordinates beyond the image repeat its edge. The clamp also keeps the texel indices below
    // valid.
    auto clamped = [](float value, std::size_t size) {
        if (std::isnan(value)) return 0.0f;
        return std::clamp(value, 0.0f, static_cast<float>(size - 1));
    };
    // Texel centres lie at half positions, hence the 0.5: with width 4, u = 0.5 gives x = 1.5, an
    // equal blend of texels 1 and 2.
    const float x = clamped(u * static_cast<float>(width) - 0.5f, width);
    const float y = clamped(v * static_cast<float>(height) - 0.5f, height);
    const auto x0 = static_cast<std::size_t>(std::floor(x));
    const auto y0 = static_cast<std::size_t>(std::floor(y));
    // At the last column or row the neighbour is the texel itself, so the blend stays inside the
    // image.
    const std::size_t x1 = std::min(x0 + 1, width - 1);
    const std::size_t y1 = std::min(y0 + 1, height - 1);
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    auto texel = [&](std::size_t px, std::size_t py, std::size_t c) {
        return static_cast<float>(image.pixels[(py * width + px) * 4 + c]);
    };
    std::array<float, 4> out{};
    for (std::size_t c = 0; c < 4; ++c) {
        const float top = texel(x0, y0, c) + (texel(x1, y0, c) - texel(x0, y0, c)) * fx;
        const float bottom = texel(x0, y1, c) + (texel(x1, y1, c) - texel(x0, y1, c)) * fx;
        out[c] = top + (bottom - top) * fy;
    }
    return out;
}

// Expects uvs in the order upper left, upper right, lower left, lower right, and mask_images
// parallel to masks with no null pointers. The result is not premultiplied; the caller does that.
DecodedTexture compose_masked_image(const DecodedTexture& base, float strength, const UvCorners& uvs,
                                    const ScreenRect& region, const std::vector<ResolvedMask>& masks,
                                    const std::vector<const DecodedTexture*>& mask_images) {
    const PaintPoint& ul = uvs[0];
    const PaintPoint& ur = uvs[1];
    const PaintPoint& ll = uvs[2];
    const PaintPoint& lr = uvs[3];
    // The output starts at the number of base texels the region shows: a top edge spanning half of
    // a 256-texel-wide image gives 128. Edge lengths are used so that rotated or flipped corners
    // work too.
    float natural_w = std::hypot(ur.x - ul.x, ur.y - ul.y) * static_cast<float>(base.width);
    float natural_h = std::hypot(ll.x - ul.x, ll.y - ul.y) * static_cast<float>(base.height);
    for (std::size_t m = 0; m < masks.size() && m < mask_images.size(); ++m) {
        const ResolvedMask& mask = masks[m];
        const DecodedTexture& image = *mask_images[m];
        // Raises the size where a mask is finer than the base. A mask 64 texels wide, drawn over
        // 100 units of a 200-unit region, needs 64 * 200 / 100 = 128 pixels to keep its detail.
        natural_w = larger(natural_w, static_cast<float>(image.width) * std::abs(mask.uv.right - mask.uv.left) *
                                          region.width / mask.placement.width);
        natural_h = larger(natural_h, static_cast<float>(image.height) * std::abs(mask.uv.bottom - mask.uv.top) *
                                          region.height / mask.placement.height);
    }
    DecodedTexture out;
    out.width = output_side(natural_w);
    out.height = output_side(natural_h);
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    const float k = std::isnan(strength) ? 0.0f : strength;
    for (std::uint32_t i = 0; i < out.height; ++i) {
        // Samples are taken at pixel centres: an output two pixels high uses t = 0.25 and 0.75.
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(out.height);
        for (std::uint32_t j = 0; j < out.width; ++j) {
            const float s = (static_cast<float>(j) + 0.5f) / static_cast<float>(out.width);
            // Corner weights for this pixel, which add up to 1. Interpolating all four corners
            // lets the base be rotated, flipped or skewed within the region.
            const float w_ul = (1 - s) * (1 - t);
            const float w_ur = s * (1 - t);
            const float w_ll = (1 - s) * t;
            const float w_lr = s * t;
            const float u = ul.x * w_ul + ur.x * w_ur + ll.x * w_ll + lr.x * w_lr;
            const float v = ul.y * w_ul + ur.y * w_ur + ll.y * w_ll + lr.y * w_lr;
            std::array<float, 4> pixel = sample_bilinear(base, u, v);
            // Same luma weights as desaturate_rgba, but applied to the unrounded sample. It comes
            // before masking and leaves alpha alone.
            if (k > 0.0f) {
                const float luma = 0.299f * pixel[0] + 0.587f * pixel[1] + 0.114f * pixel[2];
                for (std::size_t c = 0; c < 3; ++c) pixel[c] = (luma - pixel[c]) * k + pixel[c];
            }
            // Masks are placed in screen space, so the pixel's position in the region is needed as
            // well as its base UV.
            const float x = region.left + s * region.width;
            const float y = region.top + t * region.height;
            for (std::size_t m = 0; m < masks.size() && m < mask_images.size(); ++m) {
                // Masks multiply: two that each give 0.5 leave a quarter of the base's alpha.
                pixel[3] *= mask_factor(masks[m], *mask_images[m], x, y);
            }
            const std::size_t at = (static_cast<std::size_t>(i) * out.width + j) * 4;
            for (std::size_t c = 0; c < 4; ++c) {
                // A value that is not a number would pass through clamp and make the cast
                // undefined, so it becomes 0.
                const float rounded = std::isnan(pixel[c]) ? 0.0f : std::round(pixel[c]);
                out.pixels[at + c] = static_cast<std::uint8_t>(std::clamp(rounded, 0.0f, 255.0f));
            }
        }
    }
    return out;
}

// Covers the base file, strength, corners and every mask. Strength is keyed in whole percents, so
// strengths that round alike share the texture composed first.
std::string masked_texture_key(std::string_view base_file, float strength, const UvCorners& uvs,
                               const ScreenRect& region, const std::vector<ResolvedMask>& masks) {
    const float unit = std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1.0f);
    // Files are quoted with escapes: a path holding the separators still
    // gives a key no other composition gives.
    std::string key = fmt::format("masked:{:?}:{}", base_file, std::lround(unit * 100.0f));
    for (const PaintPoint& corner : uvs) key += fmt::format(":{}:{}", thousandths(corner.x), thousandths(corner.y));
    for (const ResolvedMask& mask : masks) {
        const ScreenRect& p = mask.placement;
        // Mask rectangles are stored relative to the region: a region at 100 with width 200 and a
        // mask at 150 give 250, and still do after both move by 30. The region's own position and
        // size can be left out because composing depends only on these ratios. The region's sides
        // must not be zero.
        key += fmt::format("|{:?}:{}:{}:{}:{}:{}:{}:{}:{}:{}:{}", mask.file, thousandths(mask.uv.left),
                           thousandths(mask.uv.right), thousandths(mask.uv.top), thousandths(mask.uv.bottom),
                           thousandths(relative(p.left, region.left, region.width)),
                           thousandths(relative(p.top, region.top, region.height)), thousandths(p.width / region.width),
                           thousandths(p.height / region.height), static_cast<int>(mask.wrap_h),
                           static_cast<int>(mask.wrap_v));
    }
    return key;
}

// Loads base images as well as masks. The pointer refers to an image owned by images_ and is valid
// until clear; null means the file could not be read. The caller holds several such pointers while
// loading more, so images_ must be a container that does not move its elements on insertion.
const DecodedTexture* MaskedTextures::load_mask_texture(const AssetRoots& roots, DevLog& log, const std::string& path) {
    if (auto found = images_.find(path); found != images_.end()) return found->second ? &*found->second : nullptr;
    Result<DecodedTexture, std::string> image = read_texture_image(roots, path);
    if (!image) {
        push_dev_log(log, {DevLogCategory::Engine{}},
                     fmt::format("Texture '{}' could not be loaded for masking: {}", path, image.error()));
        // Remembering the failure keeps later calls from reading and logging the same file again.
        images_.emplace(path, std::nullopt);
        return nullptr;
    }
    return &*images_.emplace(path, std::move(*image)).first->second;
}

// Returns nothing if the base or any mask cannot be loaded, or if the upload fails; a partly
// masked image is never produced. Nothing is added to masked_ in these cases, so a failed upload
// is tried again on the next call.
std::optional<TextureHandle> MaskedTextures::compose_masked_texture(const AssetRoots& roots, TextureUploader& uploader,
                                                                    DevLog& log, std::string_view base_file,
                                                                    float strength, const UvCorners& uvs,
                                                                    const ScreenRect& region,
                                                                    const std::vector<ResolvedMask>& masks) {
    std::string key = masked_texture_key(base_file, strength, uvs, region, masks);
    if (auto found = masked_.find(key); found != masked_.end()) return found->second;
    const DecodedTexture* base = load_mask_texture(roots, log, std::string(base_file));
    if (!base) return std::nullopt;
    std::vector<const DecodedTexture*> images;
    for (const ResolvedMask& mask : masks) {
        const DecodedTexture* image = load_mask_texture(roots, log, mask.file);
        if (!image) return std::nullopt;
        images.push_back(image);
    }
    DecodedTexture composed = compose_masked_image(*base, strength, uvs, region, masks, images);
    // Has to wait until the masks have changed alpha, or colour would be scaled by the base's
    // alpha alone.
    premultiply_rgba(composed.pixels);
    Result<TextureHandle, std::string> handle =
        uploader.upload("tex:" + key, composed.width, composed.height, composed.pixels);
    if (!handle) return std::nullopt;
    // Evicts all composed textures at once. Handles returned earlier are released here, so callers
    // should ask again instead of keeping them. The new handle is inserted afterwards and
    // survives.
    if (masked_.size() > kMaxMaskedTextures) clear_masked(uploader);
    masked_.emplace(std::move(key), *handle);
    return *handle;
}

// Leaves the decoded images in place, so composing again needs no file reads.
void MaskedTextures::clear_masked(TextureUploader& uploader) {
    for (const auto& [key, handle] : masked_) uploader.release(handle);
    masked_.clear();
}

// Also forgets failed reads, so those files are tried again, and invalidates pointers from
// load_mask_texture.
void MaskedTextures::clear(TextureUploader& uploader) {
    clear_masked(uploader);
    images_.clear();
}

// Returns nothing when the record has no mask ids, no solved area or no usable mask, or when
// composing fails.
std::optional<TextureHandle> masked_region_texture(RegionPaintContext& context, const FrameRecord& record,
                                                   std::string_view base_file, const UvCorners& uvs) {
    if (record.mask_ids.empty()) return std::nullopt;
    const auto solved = context.layout.find(record.name);
    if (solved == context.layout.end()) return std::nullopt;
    const LayoutRect& r = solved->second;
    // Guards the divisions by the region's size in the cache key, and rejects sizes that are not
    // numbers.
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) return std::nullopt;
    const std::vector<ResolvedMask> masks =
        resolve_masks(context.store, context.layout, context.catalog, record.mask_ids);
    if (masks.empty()) return std::nullopt;
    TextureLibrary& library = context.textures;
    return library.masked().compose_masked_texture(library.roots(), library.uploader(), context.log, base_file,
                                                   record.desaturation, uvs, {r.left, r.top, r.width, r.height}, masks);
}

}  // namespace skv
