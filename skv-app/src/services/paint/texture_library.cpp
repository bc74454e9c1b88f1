/*
 * Turns image references into uploaded textures and remembers each outcome, failures included,
 * under a string key. An image is read, optionally desaturated, premultiplied and uploaded, in
 * that order, and the result is stored in one map that plain and desaturated variants share
 * through different key prefixes. Uploaded handles stay owned by the library until clear releases
 * them, along with those of the masked textures it holds.
 */
#include "skv/app/paint/texture_library.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "skv/app/devlog/devlog.h"

namespace skv {

void premultiply_rgba(std::span<std::uint8_t> rgba) {
    // The i + 3 bound leaves an incomplete trailing pixel untouched. Adding 127 before dividing
    // rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned alpha = rgba[i + 3];
        for (std::size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<std::uint8_t>((rgba[i + c] * alpha + 127) / 255);
    }
}

void desaturate_rgba(std::span<std::uint8_t> rgba, int percent) {
    const float amount = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        // Taken before the inner loop, because that loop overwrites the channels it is computed
        // from. Pure red at 50 percent has luma 76.2, so red becomes 166 and green and blue become
        // 38.
        const float luma = 0.299f * rgba[i] + 0.587f * rgba[i + 1] + 0.114f * rgba[i + 2];
        for (std::size_t c = 0; c < 3; ++c) {
            const float channel = rgba[i + c];
            rgba[i + c] =
                static_cast<std::uint8_t>(std::clamp(std::lround((luma - channel) * amount + channel), 0L, 255L));
        }
    }
}

TextureLibrary::TextureLibrary(std::unique_ptr<TextureUploader> uploader) : uploader_(std::move(uploader)) {}

TextureLibrary::~TextureLibrary() { clear(); }

void TextureLibrary::clear() {
    for (auto& [key, entry] : entries_) {
        if (entry) uploader_->release(entry->handle);
    }
    entries_.clear();
    masked_.clear(*uploader_);
}

TextureEntry TextureLibrary::upload(const std::string& key, DecodedTexture image) {
    // Must follow any desaturation, which works on colour not yet multiplied by alpha.
    premultiply_rgba(image.pixels);
    Result<TextureHandle, std::string> handle =
        uploader_->upload("tex:" + key, image.width, image.height, image.pixels);
    if (!handle) return unexpected(std::move(handle).error());
    return LoadedTexture{*handle, image.width, image.height};
}

TextureEntry TextureLibrary::load_texture(DevLog& log, std::string_view reference) {
    if (auto found = entries_.find(reference); found != entries_.end()) return found->second;
    const std::string key(reference);
    Result<DecodedTexture, std::string> image = read_texture_image(roots_, reference);
    TextureEntry entry = image ? upload(key, std::move(*image)) : TextureEntry(unexpected(std::move(image).error()));
    if (!entry) {
        push_dev_log(log, {DevLogCategory::Engine{}},
                     fmt::format("Texture '{}' could not be loaded: {}", key, entry.error()));
    }
    // A failed load is stored as well, so the file is read and the failure logged once until clear
    // is called.
    return entries_.emplace(key, std::move(entry)).first->second;
}

TextureEntry TextureLibrary::load_desaturated_texture(DevLog& log, std::string_view path, float strength) {
    const float unit = std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1.0f);
    // Whole percents keep the number of variants small: 0.333 and 0.334 both become 33 and share
    // one texture. Anything that rounds to 0 uses the plain entry.
    const int percent = static_cast<int>(std::lround(unit * 100.0f));
    if (percent == 0) return load_texture(log, path);
    const std::string key =
        percent == 100 ? fmt::format("desaturated:{}", path) : fmt::format("desaturated{}:{}", percent, path);
    if (auto found = entries_.find(key); found != entries_.end()) return found->second;
    Result<DecodedTexture, std::string> image = read_texture_image(roots_, path);
    TextureEntry entry = unexpected(std::string());
    if (image) {
        desaturate_rgba(image->pixels, percent);
        entry = upload(key, std::move(*image));
    } else {
        entry = unexpected(std::move(image).error());
    }
    return entries_.emplace(key, std::move(entry)).first->second;
}

}  // namespace skv
