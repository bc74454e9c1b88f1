#include "tga_image.h"

#include <fmt/format.h>

#include <algorithm>

namespace skv {

namespace {

constexpr std::size_t kHeaderBytes = 18;
constexpr std::uint64_t kMemoryLimitBytes = std::uint64_t(512) << 20;

struct TgaHeader {
    std::uint8_t id_length = 0;
    std::uint8_t colour_map_type = 0;
    std::uint8_t image_type = 0;
    std::uint16_t map_first = 0;
    std::uint16_t map_length = 0;
    std::uint8_t map_entry_bits = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t pixel_bits = 0;
    std::uint8_t descriptor = 0;
};

std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

Result<TgaHeader, std::string> read_header(ByteView bytes) {
    if (bytes.size() < kHeaderBytes) return unexpected(std::string("file is shorter than a TGA header"));
    TgaHeader h;
    h.id_length = bytes[0];
    h.colour_map_type = bytes[1];
    h.image_type = bytes[2];
    h.map_first = le16(&bytes[3]);
    h.map_length = le16(&bytes[5]);
    h.map_entry_bits = bytes[7];
    h.width = le16(&bytes[12]);
    h.height = le16(&bytes[14]);
    h.pixel_bits = bytes[16];
    h.descriptor = bytes[17];
    const std::uint8_t base_type = h.image_type & ~8u;
    if (h.image_type > 11 || (base_type != 1 && base_type != 2 && base_type != 3))
        return unexpected(fmt::format("unsupported TGA image type {}", h.image_type));
    if (h.colour_map_type > 1) return unexpected(fmt::format("invalid TGA colour map type {}", h.colour_map_type));
    if (h.width == 0 || h.height == 0) return unexpected(std::string("TGA image has no pixels"));
    if (base_type == 1) {
        if (h.colour_map_type != 1 || h.map_length == 0) return unexpected(std::string("TGA colour map is missing"));
        if (h.pixel_bits != 8 && h.pixel_bits != 16) return unexpected(fmt::format("unsupported TGA index depth {}", h.pixel_bits));
        if (h.map_entry_bits != 15 && h.map_entry_bits != 16 && h.map_entry_bits != 24 && h.map_entry_bits != 32)
            return unexpected(fmt::format("unsupported TGA colour map depth {}", h.map_entry_bits));
    } else if (base_type == 2) {
        if (h.pixel_bits != 15 && h.pixel_bits != 16 && h.pixel_bits != 24 && h.pixel_bits != 32)
            return unexpected(fmt::format("unsupported TGA pixel depth {}", h.pixel_bits));
    } else if (h.pixel_bits != 8 && h.pixel_bits != 16) {
        return unexpected(fmt::format("unsupported TGA grey depth {}", h.pixel_bits));
    }
    return h;
}

// One stored colour value (little-endian B, G, R, A order) as RGBA.
void colour_to_rgba(const std::uint8_t* p, int bits, bool grey, bool use_alpha_bit, std::uint8_t* out) {
    if (grey) {
        out[0] = out[1] = out[2] = p[0];
        out[3] = bits == 16 ? p[1] : 255;
        return;
    }
    switch (bits) {
        case 15:
        case 16: {
            const std::uint16_t v = le16(p);
            const std::uint32_t r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
            out[0] = std::uint8_t(r * 255 / 31);
            out[1] = std::uint8_t(g * 255 / 31);
            out[2] = std::uint8_t(b * 255 / 31);
            out[3] = (bits == 16 && use_alpha_bit) ? ((v & 0x8000) ? 255 : 0) : 255;
            return;
        }
        case 24:
            out[0] = p[2]; out[1] = p[1]; out[2] = p[0]; out[3] = 255;
            return;
        default:
            out[0] = p[2]; out[1] = p[1]; out[2] = p[0]; out[3] = p[3];
            return;
    }
}

}  // namespace

Result<TgaImage, std::string> read_tga_size(ByteView bytes) {
    TgaHeader h = SKV_TRY(read_header(bytes));
    TgaImage image;
    image.width = h.width;
    image.height = h.height;
    return image;
}

Result<TgaImage, std::string> decode_tga(ByteView bytes) {
    const TgaHeader h = SKV_TRY(read_header(bytes));
    const std::uint64_t pixel_count = std::uint64_t(h.width) * h.height;
    if (pixel_count * 4 > kMemoryLimitBytes) return unexpected(std::string("TGA image exceeds the memory limit"));

    std::size_t pos = kHeaderBytes + h.id_length;
    const bool mapped = (h.image_type & 7) == 1;
    const bool grey = (h.image_type & 7) == 3;
    const bool rle = (h.image_type & 8) != 0;
    const bool alpha_bit = (h.descriptor & 0x0F) != 0;

    // The colour map, converted once to RGBA.
    Bytes palette;
    if (h.colour_map_type == 1) {
        const std::size_t entry_bytes = (h.map_entry_bits + 7) / 8;
        const std::size_t map_bytes = std::size_t(h.map_length) * entry_bytes;
        if (pos > bytes.size() || bytes.size() - pos < map_bytes) return unexpected(std::string("TGA colour map is truncated"));
        if (mapped) {
            palette.resize(std::size_t(h.map_length) * 4);
            for (std::size_t i = 0; i < h.map_length; ++i)
                colour_to_rgba(&bytes[pos + i * entry_bytes], h.map_entry_bits, false, alpha_bit, &palette[i * 4]);
        }
        pos += map_bytes;
    }

    const std::size_t pixel_bytes = (h.pixel_bits + 7) / 8;
    // The pixel data must be able to fill the image before the image is
    // allocated: plain data needs every pixel, run-length data at least one
    // packet per 128 pixels.
    const std::uint64_t left = pos > bytes.size() ? 0 : bytes.size() - pos;
    const std::uint64_t least = rle ? (pixel_count + 127) / 128 * (1 + pixel_bytes) : pixel_count * pixel_bytes;
    if (left < least) return unexpected(std::string("TGA pixel data is truncated"));
    Bytes stored(static_cast<std::size_t>(pixel_count) * 4);
    auto emit = [&](const std::uint8_t* p, std::uint8_t* out) -> bool {
        if (mapped) {
            std::size_t index = pixel_bytes == 1 ? p[0] : le16(p);
            if (index < h.map_first || index - h.map_first >= h.map_length) return false;
            const std::uint8_t* entry = &palette[(index - h.map_first) * 4];
            std::copy(entry, entry + 4, out);
        } else {
            colour_to_rgba(p, h.pixel_bits, grey, alpha_bit, out);
        }
        return true;
    };

    std::size_t done = 0;
    while (done < pixel_count) {
        std::size_t run = 1;
        bool repeat = false;
        if (rle) {
            if (pos >= bytes.size()) return unexpected(std::string("TGA pixel data is truncated"));
            const std::uint8_t packet = bytes[pos++];
            run = (packet & 0x7F) + 1u;
            repeat = (packet & 0x80) != 0;
            if (run > pixel_count - done) return unexpected(std::string("TGA run passes the end of the image"));
        } else {
            run = static_cast<std::size_t>(pixel_count);
        }
        const std::size_t needed = (repeat ? 1 : run) * pixel_bytes;
        if (pos > bytes.size() || bytes.size() - pos < needed) return unexpected(std::string("TGA pixel data is truncated"));
        for (std::size_t i = 0; i < run; ++i) {
            const std::uint8_t* p = &bytes[pos + (repeat ? 0 : i * pixel_bytes)];
            if (!emit(p, &stored[(done + i) * 4])) return unexpected(std::string("TGA colour index is outside the colour map"));
        }
        pos += needed;
        done += run;
    }

    // Stored rows run bottom-up unless the descriptor says top-down, and
    // right-to-left when its bit 4 is set.
    const bool top_down = (h.descriptor & 0x20) != 0;
    const bool right_to_left = (h.descriptor & 0x10) != 0;
    TgaImage image;
    image.width = h.width;
    image.height = h.height;
    image.rgba.resize(stored.size());
    const std::size_t row = std::size_t(h.width) * 4;
    for (std::size_t y = 0; y < h.height; ++y) {
        const std::size_t source_row = top_down ? y : h.height - 1 - y;
        for (std::size_t x = 0; x < h.width; ++x) {
            const std::size_t source_x = right_to_left ? h.width - 1 - x : x;
            std::copy_n(&stored[source_row * row + source_x * 4], 4, &image.rgba[y * row + x * 4]);
        }
    }
    return image;
}

}  // namespace skv
