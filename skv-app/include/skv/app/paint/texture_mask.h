#pragma once
// Texture masks, applied on the CPU: a texture with mask textures is drawn
// from one composed image of its region, in which the base texture is
// already sampled through the region's texture coordinates, desaturated and
// multiplied by every mask's alpha. Composing costs a pass over every pixel
// and mask, so each composition is uploaded once and kept under a key that
// names everything it depends on; decoded mask images are kept apart, so
// that many textures sharing a mask decode it once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/paint/painter.h"
#include "skv/casc/texture.h"
#include "skv/frame_engine/anchor_layout.h"
#include "skv/frame_engine/frame_record.h"

namespace skv {

struct AssetRoots;
struct Db2GameCatalog;
struct DevLog;
class FrameLayoutDag;
struct RegionPaintContext;
class TextureUploader;

// Past this many entries the masked-texture cache is emptied before the
// next insert: whole rather than entry by entry, which keeps it bounded
// without bookkeeping of use.
inline constexpr std::size_t kMaxMaskedTextures = 511;
// The largest side of a composed image, in pixels.
inline constexpr std::uint32_t kMaxMaskedSide = 512;

// The part of a file a mask shows, in UV space.
struct MaskUvRect {
    float left = 0.0f;
    float right = 1.0f;
    float top = 0.0f;
    float bottom = 1.0f;
};

struct ResolvedMask {
    // The texture path, or an atlas's FileDataID in decimal.
    std::string file;
    MaskUvRect uv;
    // The mask's laid-out rectangle, UI units from the top-left.
    ScreenRect placement;
    WrapMode wrap_h = WrapMode::Clamp;
    WrapMode wrap_v = WrapMode::Clamp;
};

// Top-left, top-right, bottom-left, bottom-right UVs of the base texture.
using UvCorners = std::array<PaintPoint, 4>;

// A shown MaskTexture with a laid-out, non-empty rectangle and a file or an
// atlas the catalog knows; nothing otherwise.
std::optional<ResolvedMask> resolve_mask(const FrameLayoutDag& store,
                                         const std::map<std::string, LayoutRect, std::less<>>& layout,
                                         const Db2GameCatalog* catalog, std::string_view name);
// In the order of the names, the unresolvable ones left out.
std::vector<ResolvedMask> resolve_masks(const FrameLayoutDag& store,
                                        const std::map<std::string, LayoutRect, std::less<>>& layout,
                                        const Db2GameCatalog* catalog, const std::vector<std::string>& names);

// R, G, B, A in [0, 255], bilinear over the four nearest texels, unrounded;
// all zero for an image without pixels.
std::array<float, 4> sample_bilinear(const DecodedTexture& image, float u, float v);

// The composed image of the region (straight RGBA). mask_images holds one
// decoded image per mask, in the masks' order.
DecodedTexture compose_masked_image(const DecodedTexture& base, float strength, const UvCorners& uvs,
                                    const ScreenRect& region, const std::vector<ResolvedMask>& masks,
                                    const std::vector<const DecodedTexture*>& mask_images);

// The text that identifies one composition: two compositions that differ in
// any input get different keys.
std::string masked_texture_key(std::string_view base_file, float strength, const UvCorners& uvs,
                               const ScreenRect& region, const std::vector<ResolvedMask>& masks);

// The mask-image cache and the masked-texture cache.
class MaskedTextures {
public:
    MaskedTextures() = default;
    MaskedTextures(const MaskedTextures&) = delete;
    MaskedTextures& operator=(const MaskedTextures&) = delete;

    // The uploaded composition, or nothing when the base or a mask image
    // cannot be read (the caller then draws the texture unmasked).
    std::optional<TextureHandle> compose_masked_texture(const AssetRoots& roots, TextureUploader& uploader, DevLog& log,
                                                        std::string_view base_file, float strength,
                                                        const UvCorners& uvs, const ScreenRect& region,
                                                        const std::vector<ResolvedMask>& masks);
    // The decoded image of a path. A failure is logged once and answered
    // from the cache afterwards.
    const DecodedTexture* load_mask_texture(const AssetRoots& roots, DevLog& log, const std::string& path);

    // Releases every composition and forgets every image and failure.
    void clear(TextureUploader& uploader);
    std::size_t masked_count() const { return masked_.size(); }

private:
    void clear_masked(TextureUploader& uploader);

    // A failed path is kept as nothing, so its failure is logged once.
    std::map<std::string, std::optional<DecodedTexture>, std::less<>> images_;
    std::map<std::string, TextureHandle, std::less<>> masked_;
};

// The texture a masked region draws with, covering the region's rectangle
// with UVs 0 to 1; nothing when the record has no usable mask, no area or
// an unreadable image.
std::optional<TextureHandle> masked_region_texture(RegionPaintContext& context, const FrameRecord& record,
                                                   std::string_view base_file, const UvCorners& uvs);

}  // namespace skv
