/*
 * Stateless helpers turn raw CASC and texture bytes into values: a two-part Jenkins hash, decoders
 * from DXT blocks and palettized pixels to four-byte RGBA, bounds-checked little-endian reads, and
 * small parsers for build configurations and quoted text. Nothing is kept between calls, so they
 * can be used in any order. The image decoders compare the input's size with what they will
 * consume before they allocate the output, and failures come back as a CascError or an empty
 * optional. decode_dxt_color_block takes a bare pointer and leaves the length check to its caller,
 * here decode_dxt_blocks.
 */
#include "skv/casc/casc_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "byte_order.h"
#include "skv/core/ascii_text.h"

namespace skv {

namespace {

using byte_order::le32;

// k must stay between 1 and 31, since a shift by 32 bits is undefined; the callers here pass 4 to
// 25.
constexpr std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

// Each step feeds the next, so the order of the statements is part of the hash. With any change
// root_name_hash would no longer match the name hashes stored in a root manifest.
void lookup3_mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    a -= c; a ^= rotl(c, 4);  c += b;
    b -= a; b ^= rotl(a, 6);  a += c;
    c -= b; c ^= rotl(b, 8);  b += a;
    a -= c; a ^= rotl(c, 16); c += b;
    b -= a; b ^= rotl(a, 19); a += c;
    c -= b; c ^= rotl(b, 4);  b += a;
}

void lookup3_final(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    c ^= b; c -= rotl(b, 14);
    a ^= c; a -= rotl(c, 11);
    b ^= a; b -= rotl(a, 25);
    c ^= b; c -= rotl(b, 16);
    a ^= c; a -= rotl(c, 4);
    b ^= a; b -= rotl(a, 14);
    c ^= b; c -= rotl(b, 24);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

using Rgba = std::array<std::uint8_t, 4>;

// Repeats the top bits of each channel in its low bits so that the full range is reached: r5 = 31
// gives 248 + 7 = 255, r5 = 16 gives 128 + 4 = 132, and g6 = 63 gives 252 + 3 = 255.
Rgba widen_565(std::uint16_t c) {
    std::uint32_t r5 = (c >> 11) & 0x1F, g6 = (c >> 5) & 0x3F, b5 = c & 0x1F;
    return {std::uint8_t(r5 * 8 + r5 / 4), std::uint8_t(g6 * 4 + g6 / 16), std::uint8_t(b5 * 8 + b5 / 4), 255};
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> jenkins_hashlittle2(std::string_view bytes, std::uint32_t primary_seed,
                                                            std::uint32_t secondary_seed) {
    const auto* k = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t length = bytes.size();
    std::uint32_t a = 0xdeadbeefu + static_cast<std::uint32_t>(length) + primary_seed;
    std::uint32_t b = a;
    std::uint32_t c = a + secondary_seed;
    // Empty input skips lookup3_final, so its result is just the seeded start state.
    if (length == 0) return {c, b};
    // Stops at 12 bytes or fewer, so the switch below always has a tail to add: 24 bytes are mixed
    // once here and leave 12 for it.
    while (length > 12) {
        a += le32(k);
        b += le32(k + 4);
        c += le32(k + 8);
        lookup3_mix(a, b, c);
        length -= 12;
        k += 12;
    }
    // The last 1 to 12 bytes, added byte by byte so that no read passes the end.
    switch (length) {
        case 12: c += std::uint32_t(k[11]) << 24; [[fallthrough]];
        case 11: c += std::uint32_t(k[10]) << 16; [[fallthrough]];
        case 10: c += std::uint32_t(k[9]) << 8; [[fallthrough]];
        case 9: c += k[8]; [[fallthrough]];
        case 8: b += std::uint32_t(k[7]) << 24; [[fallthrough]];
        case 7: b += std::uint32_t(k[6]) << 16; [[fallthrough]];
        case 6: b += std::uint32_t(k[5]) << 8; [[fallthrough]];
        case 5: b += k[4]; [[fallthrough]];
        case 4: a += std::uint32_t(k[3]) << 24; [[fallthrough]];
        case 3: a += std::uint32_t(k[2]) << 16; [[fallthrough]];
        case 2: a += std::uint32_t(k[1]) << 8; [[fallthrough]];
        case 1: a += k[0]; break;
    }
    lookup3_final(a, b, c);
    return {c, b};
}

std::string_view dxt_format_text(DxtFormat format) {
    switch (format) {
        case DxtFormat::Dxt1: return "Dxt1";
        case DxtFormat::Dxt3: return "Dxt3";
        case DxtFormat::Dxt5: return "Dxt5";
    }
    return "Dxt1";
}

// Reads exactly 8 bytes: two 565 colours, then 32 index bits. The result is 16 RGBA pixels in rows
// of four.
std::array<std::uint8_t, 64> decode_dxt_color_block(const std::uint8_t* block, bool three_colour_allowed) {
    std::uint16_t c0 = std::uint16_t(block[0] | block[1] << 8);
    std::uint16_t c1 = std::uint16_t(block[2] | block[3] << 8);
    std::array<Rgba, 4> table;
    table[0] = widen_565(c0);
    table[1] = widen_565(c1);
    const Rgba& e0 = table[0];
    const Rgba& e1 = table[1];
    // The packed values are compared, not the widened colours. Entry 2 is then the midpoint and
    // entry 3 transparent black; otherwise both lie at thirds. For channel values 255 and 0 the
    // midpoint is 127 and the thirds are 170 and 85.
    if (three_colour_allowed && c0 <= c1) {
        for (int ch = 0; ch < 3; ++ch) table[2][ch] = std::uint8_t((e0[ch] + e1[ch]) / 2);
        table[2][3] = 255;
        table[3] = {0, 0, 0, 0};
    } else {
        for (int ch = 0; ch < 3; ++ch) {
            table[2][ch] = std::uint8_t((2 * e0[ch] + e1[ch]) / 3);
            table[3][ch] = std::uint8_t((e0[ch] + 2 * e1[ch]) / 3);
        }
        table[2][3] = 255;
        table[3][3] = 255;
    }
    std::uint32_t indices = le32(block + 4);
    std::array<std::uint8_t, 64> pixels;
    for (int k = 0; k < 16; ++k) std::memcpy(&pixels[k * 4], table[(indices >> (2 * k)) & 3].data(), 4);
    return pixels;
}

Result<Bytes, CascError> decode_dxt_blocks(ByteView data, std::uint32_t width, std::uint32_t height,
                                           DxtFormat format, bool dxt1_alpha) {
    // Blocks at the right and bottom edges are stored whole, so a 5 x 5 image has 2 x 2 blocks and
    // needs 32 bytes as Dxt1, 64 otherwise. Widening first keeps width + 3 from wrapping.
    const std::uint64_t across = (std::uint64_t(width) + 3) / 4;
    const std::uint64_t down = (std::uint64_t(height) + 3) / 4;
    const std::uint64_t block_count = across * down;
    const std::size_t block_size = format == DxtFormat::Dxt1 ? 8 : 16;
    // Compared by division so that a huge image cannot overflow the product;
    // once this holds, the image is bounded by the data's own size.
    if (block_count > data.size() / block_size)
        return unexpected(CascError::bad_texture(fmt::format("{} data is truncated", dxt_format_text(format))));

    Bytes image(std::size_t(width) * height * 4, 0);
    const std::size_t row_bytes = std::size_t(width) * 4;
    for (std::uint64_t i = 0; i < block_count; ++i) {
        const std::uint8_t* block = data.data() + i * block_size;
        std::array<std::uint8_t, 64> pixels;
        if (format == DxtFormat::Dxt1) {
            pixels = decode_dxt_color_block(block, true);
            // Turns the transparent black of three-colour blocks into opaque black.
            if (!dxt1_alpha)
                for (int k = 0; k < 16; ++k) pixels[k * 4 + 3] = 255;
        } else if (format == DxtFormat::Dxt3) {
            pixels = decode_dxt_color_block(block + 8, false);
            std::uint64_t alpha = std::uint64_t(le32(block)) | std::uint64_t(le32(block + 4)) << 32;
            // Four bits per pixel, lowest first; times 17 maps 0..15 onto 0..255, so 8 becomes
            // 136.
            for (int k = 0; k < 16; ++k) pixels[k * 4 + 3] = std::uint8_t(((alpha >> (4 * k)) & 0xF) * 17);
        } else {
            pixels = decode_dxt_color_block(block + 8, false);
            const std::uint32_t a0 = block[0], a1 = block[1];
            std::array<std::uint8_t, 8> alphas;
            alphas[0] = std::uint8_t(a0);
            alphas[1] = std::uint8_t(a1);
            // The order of the two end values picks the table. 255 and 0 give six steps between
            // them, from 218 down to 36; 0 and 255 give four, starting at 51, plus fixed entries
            // for 0 and 255.
            if (a0 > a1) {
                for (std::uint32_t j = 1; j <= 6; ++j) alphas[j + 1] = std::uint8_t(((7 - j) * a0 + j * a1) / 7);
            } else {
                for (std::uint32_t j = 1; j <= 4; ++j) alphas[j + 1] = std::uint8_t(((5 - j) * a0 + j * a1) / 5);
                alphas[6] = 0;
                alphas[7] = 255;
            }
            // The 16 three-bit indices fill 48 bits and cross byte borders, so the six bytes are
            // joined before any index is taken.
            std::uint64_t bits = 0;
            for (int j = 0; j < 6; ++j) bits |= std::uint64_t(block[2 + j]) << (8 * j);
            for (int k = 0; k < 16; ++k) pixels[k * 4 + 3] = alphas[(bits >> (3 * k)) & 7];
        }
        const std::uint64_t bx = (i % across) * 4, by = (i / across) * 4;
        // Rows and columns of an edge block that lie outside the image are dropped; without both
        // limits the copy would run into the next row or past the buffer.
        for (std::uint64_t y = 0; y < 4 && by + y < height; ++y) {
            const std::uint64_t visible = std::min<std::uint64_t>(4, width - bx);
            std::memcpy(&image[(by + y) * row_bytes + bx * 4], &pixels[y * 16], visible * 4);
        }
    }
    return image;
}

Result<Bytes, CascError> decode_palettized_pixels(ByteView palette, ByteView data, std::size_t pixel_count,
                                                  std::uint32_t alpha_depth) {
    if (alpha_depth != 0 && alpha_depth != 1 && alpha_depth != 4 && alpha_depth != 8)
        return unexpected(CascError::bad_texture(fmt::format("BLP palette alpha depth {}", alpha_depth)));
    if (palette.size() < 256 * 4) return unexpected(CascError::bad_texture("BLP palette is truncated"));
    // n + ceil(n * depth / 8), worked out without overflow for any n.
    const std::size_t n = pixel_count;
    // Ten pixels need 1 + 1 = 2 alpha bytes at depth 1, and 4 + 1 = 5 at depth 4.
    const std::size_t alpha_bytes = n / 8 * alpha_depth + (n % 8 * alpha_depth + 7) / 8;
    // n is compared first so that the subtraction cannot wrap.
    if (n > data.size() || alpha_bytes > data.size() - n)
        return unexpected(CascError::bad_texture("BLP palette indices are truncated"));

    Bytes out(n * 4);
    const std::uint8_t* alpha_plane = data.data() + n;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* entry = palette.data() + std::size_t(data[i]) * 4;
        std::uint8_t* px = out.data() + i * 4;
        // Palette entries hold blue first, so the outer channels swap places; the fourth palette
        // byte is not used.
        px[0] = entry[2];
        px[1] = entry[1];
        px[2] = entry[0];
        switch (alpha_depth) {
            case 0: px[3] = 255; break;
            case 1: px[3] = (alpha_plane[i / 8] >> (i % 8)) & 1 ? 255 : 0; break;
            // Even pixels take the low half of the byte, odd pixels the high half.
            case 4: px[3] = std::uint8_t(((i % 2 == 0) ? alpha_plane[i / 2] & 0xF : alpha_plane[i / 2] >> 4) * 17); break;
            default: px[3] = alpha_plane[i]; break;
        }
    }
    return out;
}

Result<std::uint16_t, CascError> read_u16_le_at(ByteView bytes, std::size_t offset) {
    // Testing the offset first keeps the subtraction from wrapping, however large the offset is.
    if (offset > bytes.size() || bytes.size() - offset < 2)
        return unexpected(CascError::bad_db2_file(fmt::format("truncated at {}", offset)));
    return std::uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

Result<std::uint32_t, CascError> read_u32_le_at(ByteView bytes, std::size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 4)
        return unexpected(CascError::bad_db2_file(fmt::format("truncated at {}", offset)));
    return le32(bytes.data() + offset);
}

CascError truncated_pallet_data() { return CascError::bad_db2_file("truncated pallet data"); }
CascError truncated_common_data() { return CascError::bad_db2_file("truncated common data"); }
CascError sparse_record_out_of_range() { return CascError::bad_db2_file("sparse record out of range"); }
CascError record_out_of_range() { return CascError::bad_db2_file("record out of range"); }

// Accepts either letter case and surrounding white space, but exactly 32 digits.
std::optional<Key16> parse_hex_key16(std::string_view text) {
    text = ascii::trim(text);
    if (text.size() != 32) return std::nullopt;
    Key16 key;
    for (std::size_t i = 0; i < 16; ++i) {
        int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        key[i] = std::uint8_t(hi << 4 | lo);
    }
    return key;
}

// The returned views point into text, which must outlive them. The first matching line wins, and
// an entry with nothing after '=' gives an empty list rather than an error, so callers must check
// the size.
Result<std::vector<std::string_view>, CascError> build_config_values(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, key.size()) != key) continue;
        std::string_view rest = line.substr(key.size());
        while (!rest.empty() && ascii::is_space(rest.front())) rest.remove_prefix(1);
        // Rejects longer names that merely begin with the key: for "encoding", the line
        // "encoding-size = 1 2" leaves "-size = 1 2" here.
        if (rest.empty() || rest.front() != '=') continue;
        rest.remove_prefix(1);
        std::vector<std::string_view> values;
        while (!rest.empty()) {
            while (!rest.empty() && ascii::is_space(rest.front())) rest.remove_prefix(1);
            std::size_t n = 0;
            while (n < rest.size() && !ascii::is_space(rest[n])) ++n;
            if (n > 0) values.push_back(rest.substr(0, n));
            rest.remove_prefix(n);
        }
        return values;
    }
    return unexpected(CascError::build_config_entry_missing(std::string(key)));
}

std::optional<std::string> quoted_value_after(std::string_view line, std::string_view marker) {
    std::size_t at = line.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    return quoted_value(line.substr(at + marker.size()));
}

// There is no escape handling: the value ends at the next quote. Empty quotes give an empty
// string, while a missing closing quote gives no value.
std::optional<std::string> quoted_value(std::string_view text) {
    while (!text.empty() && ascii::is_space(text.front())) text.remove_prefix(1);
    if (text.empty() || text.front() != '"') return std::nullopt;
    text.remove_prefix(1);
    std::size_t close = text.find('"');
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(0, close));
}

std::string enum_default_text(std::optional<std::int64_t> value) {
    return value ? std::to_string(*value) : std::string("{}");
}

}  // namespace skv
