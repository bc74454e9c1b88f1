#include "skv/casc/texture.h"

#include <fmt/format.h>

#include <algorithm>

#include "byte_order.h"
#include "skv/casc/casc_reader.h"
#include "skv/casc/casc_storage.h"
#include "tga_image.h"
#include "skv/core/ascii_text.h"

namespace skv {

namespace {

using byte_order::le32;

constexpr std::size_t kBlpHeaderBytes = 148;
constexpr std::size_t kBlpPaletteBytes = 256 * 4;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string_view> split_backslash(std::string_view path) {
    std::vector<std::string_view> parts;
    while (true) {
        std::size_t at = path.find('\\');
        parts.push_back(path.substr(0, at));
        if (at == std::string_view::npos) break;
        path.remove_prefix(at + 1);
    }
    return parts;
}

// A piece that, joined under a folder, stays inside it.
bool is_contained_piece(std::string_view piece) {
    return !piece.empty() && piece != ".." && piece.find(':') == std::string_view::npos &&
           piece.find('/') == std::string_view::npos;
}

}  // namespace

TextureRef TextureRef::of_file_data_id(std::uint32_t id) {
    TextureRef ref;
    ref.kind = Kind::FileDataId;
    ref.file_data_id = id;
    return ref;
}

TextureRef TextureRef::of_path(std::string path) {
    TextureRef ref;
    ref.kind = Kind::Path;
    ref.path = std::move(path);
    return ref;
}

std::optional<TextureRef> parse_texture_ref(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;

    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::uint64_t value = 0;
        for (char c : digits) {
            value = value * 10 + std::uint64_t(c - '0');
            if (value > UINT32_MAX) break;
        }
        if (value <= UINT32_MAX) return TextureRef::of_file_data_id(static_cast<std::uint32_t>(value));
    }
    std::string path(text);
    std::replace(path.begin(), path.end(), '/', '\\');
    return TextureRef::of_path(std::move(path));
}

std::optional<std::pair<std::string, std::string>> split_addon_texture_path(const TextureRef& ref) {
    if (ref.kind != TextureRef::Kind::Path) return std::nullopt;
    std::vector<std::string_view> parts = split_backslash(ref.path);
    if (parts.size() < 4 || !ascii::equals_ignoring_case(parts[0], "interface") ||
        !ascii::equals_ignoring_case(parts[1], "addons"))
        return std::nullopt;
    // The texture loader joins both pieces to the workspace's addon folders,
    // so nothing here may name a place outside the addon's own folder.
    if (!is_contained_piece(parts[2]) || parts[2] == ".") return std::nullopt;
    std::string rest;
    for (std::size_t i = 3; i < parts.size(); ++i) {
        if (!is_contained_piece(parts[i])) return std::nullopt;
        if (i > 3) rest.push_back('\\');
        rest.append(parts[i]);
    }
    return std::make_pair(std::string(parts[2]), std::move(rest));
}

std::vector<std::string> texture_path_candidates(const TextureRef& ref) {
    if (ref.kind != TextureRef::Kind::Path) return {};
    const std::string& path = ref.path;
    std::size_t slash = path.rfind('\\');
    std::string_view last = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (last.size() >= 4) {
        std::string_view ext = last.substr(last.size() - 4);
        std::string stem = path.substr(0, path.size() - 4);
        if (ascii::equals_ignoring_case(ext, ".blp")) return {path, stem + ".tga"};
        if (ascii::equals_ignoring_case(ext, ".tga")) return {path, stem + ".blp"};
    }
    return {path + ".blp", path + ".tga"};
}

Bytes bgra_to_rgba(ByteView bgra) {
    const std::size_t groups = bgra.size() / 4;
    Bytes out(groups * 4);
    for (std::size_t i = 0; i < groups; ++i) {
        const std::uint8_t* p = bgra.data() + i * 4;
        std::uint8_t* q = out.data() + i * 4;
        q[0] = p[2];
        q[1] = p[1];
        q[2] = p[0];
        q[3] = p[3];
    }
    return out;
}

Result<DecodedTexture, CascError> decode_blp2(ByteView bytes) {
    if (bytes.size() < kBlpHeaderBytes || bytes[0] != 'B' || bytes[1] != 'L' || bytes[2] != 'P' || bytes[3] != '2')
        return unexpected(CascError::bad_blp_header());
    const std::uint8_t colour_encoding = bytes[8];
    const std::uint8_t alpha_depth = bytes[9];
    const std::uint8_t alpha_encoding = bytes[10];
    const std::uint32_t width = le32(&bytes[12]);
    const std::uint32_t height = le32(&bytes[16]);
    if (width < 1 || width > kMaxTextureSide || height < 1 || height > kMaxTextureSide)
        return unexpected(CascError::bad_texture(fmt::format("BLP is {}x{}", width, height)));
    const std::uint64_t mip_offset = le32(&bytes[20]);
    const std::uint64_t mip_size = le32(&bytes[84]);
    if (mip_offset == 0 || mip_offset + mip_size > bytes.size())
        return unexpected(CascError::bad_texture("BLP mip 0 lies outside the file"));
    const ByteView mip = bytes.subspan(static_cast<std::size_t>(mip_offset), static_cast<std::size_t>(mip_size));
    const std::size_t pixel_count = std::size_t(width) * height;

    DecodedTexture texture;
    texture.width = width;
    texture.height = height;
    switch (colour_encoding) {
        case 1: {
            if (bytes.size() < kBlpHeaderBytes + kBlpPaletteBytes)
                return unexpected(CascError::bad_texture("BLP palette is truncated"));
            texture.pixels = SKV_TRY(
                decode_palettized_pixels(bytes.subspan(kBlpHeaderBytes, kBlpPaletteBytes), mip, pixel_count, alpha_depth));
            return texture;
        }
        case 2: {
            DxtFormat format;
            if (alpha_depth == 0 || alpha_depth == 1) format = DxtFormat::Dxt1;
            else if (alpha_encoding == 7) format = DxtFormat::Dxt5;
            else if (alpha_encoding == 1) format = DxtFormat::Dxt3;
            else format = alpha_depth == 4 ? DxtFormat::Dxt3 : DxtFormat::Dxt5;
            texture.pixels = SKV_TRY(decode_dxt_blocks(mip, width, height, format, alpha_depth != 0));
            return texture;
        }
        case 3:
            if (mip.size() < pixel_count * 4) return unexpected(CascError::bad_texture("BLP BGRA data is truncated"));
            texture.pixels = bgra_to_rgba(mip.first(pixel_count * 4));
            return texture;
        default:
            return unexpected(CascError::bad_texture(fmt::format("BLP color encoding {}", colour_encoding)));
    }
}

Result<DecodedTexture, CascError> decode_texture(ByteView bytes) {
    if (bytes.size() >= 4 && bytes[0] == 'B' && bytes[1] == 'L' && bytes[2] == 'P' && bytes[3] == '2')
        return decode_blp2(bytes);
    // The size is checked from the header before the decoder allocates
    // anything for the pixels.
    Result<TgaImage, std::string> size = read_tga_size(bytes);
    if (size && (size->width > kMaxTextureSide || size->height > kMaxTextureSide))
        return unexpected(CascError::bad_texture(fmt::format("TGA is {}x{}", size->width, size->height)));
    Result<TgaImage, std::string> image = decode_tga(bytes);
    if (!image) return unexpected(CascError::bad_texture(fmt::format("not a BLP2 or TGA file ({})", image.error())));
    DecodedTexture texture;
    texture.width = image->width;
    texture.height = image->height;
    texture.pixels = std::move(image->rgba);
    return texture;
}

Result<DecodedTexture, CascError> read_texture(const CascStorage& storage, const TextureRef& ref) {
    std::uint32_t file_data_id = ref.file_data_id;
    if (ref.kind == TextureRef::Kind::Path) {
        std::optional<std::uint32_t> found;
        for (const std::string& candidate : texture_path_candidates(ref)) {
            found = root_lookup_path(storage.root, candidate);
            if (found) break;
        }
        if (!found) return unexpected(CascError::path_not_in_root(ref.path));
        file_data_id = *found;
    }
    std::optional<Key16> content_key = root_content_key(storage.root, file_data_id);
    if (!content_key) return unexpected(CascError::file_data_id_not_in_root(file_data_id));
    Bytes bytes = SKV_TRY(read_by_ckey(storage, *content_key));
    return decode_texture(bytes);
}

}  // namespace skv
