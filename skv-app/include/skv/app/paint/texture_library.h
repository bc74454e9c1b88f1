#pragma once
// The game screen's textures: read once per load through the asset roots,
// uploaded premultiplied under the name "tex:<key>", and kept by key until
// the next load empties the library. Failures are kept too, so a missing
// texture costs one read and one dev-log line per load however often the
// frame that uses it is drawn.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "skv/app/paint/asset_roots.h"
#include "skv/app/paint/painter.h"
#include "skv/app/paint/texture_mask.h"
#include "skv/core/result.h"

namespace skv {

struct DevLog;

struct LoadedTexture {
    TextureHandle handle;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const LoadedTexture&) const = default;
};

using TextureEntry = Result<LoadedTexture, std::string>;

// What the window provides: GPU textures made from premultiplied RGBA with
// linear filtering, clamped edges and no mipmaps.
class TextureUploader {
public:
    virtual ~TextureUploader() = default;
    virtual Result<TextureHandle, std::string> upload(std::string_view name, std::uint32_t width, std::uint32_t height,
                                                      std::span<const std::uint8_t> premultiplied_rgba) = 0;
    virtual void release(TextureHandle handle) = 0;
};

// Straight RGBA to premultiplied: each colour byte round(c × a / 255).
void premultiply_rgba(std::span<std::uint8_t> rgba);

// Desaturates straight RGBA by a whole percentage: each colour channel c
// becomes round((L − c) × percent / 100 + c), with L the pixel's luma
// 0.299 R + 0.587 G + 0.114 B; alpha is kept.
void desaturate_rgba(std::span<std::uint8_t> rgba, int percent);

class TextureLibrary {
public:
    explicit TextureLibrary(std::unique_ptr<TextureUploader> uploader);
    ~TextureLibrary();
    TextureLibrary(const TextureLibrary&) = delete;
    TextureLibrary& operator=(const TextureLibrary&) = delete;

    // Where textures are read from from now on; what is loaded stays.
    void set_roots(AssetRoots roots) { roots_ = std::move(roots); }
    const AssetRoots& roots() const { return roots_; }

    // The texture of a reference, read and uploaded on first use. A failure
    // is logged once, as an Engine line, and answered again from the cache.
    TextureEntry load_texture(DevLog& log, std::string_view reference);
    // The texture at a desaturation strength (0 full colour, 1 grey), cached
    // per whole percentage under "desaturated:<path>" (100 %) or
    // "desaturated<percent>:<path>". 0 % is load_texture; other failures are
    // cached without a log line.
    TextureEntry load_desaturated_texture(DevLog& log, std::string_view path, float strength);

    // The compositions of masked textures and the images they were made
    // from, kept and emptied with the library's own textures.
    MaskedTextures& masked() { return masked_; }
    TextureUploader& uploader() { return *uploader_; }

    // Releases every texture and forgets every failure: a load starts afresh.
    void clear();
    std::size_t size() const { return entries_.size(); }

private:
    TextureEntry upload(const std::string& key, DecodedTexture image);

    std::unique_ptr<TextureUploader> uploader_;
    AssetRoots roots_;
    std::map<std::string, TextureEntry, std::less<>> entries_;
    MaskedTextures masked_;
};

}  // namespace skv
