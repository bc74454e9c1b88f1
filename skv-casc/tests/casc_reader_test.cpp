/*
 * Checks the reader's building blocks on small buffers made by hand, without a storage on disk.
 * The name hash, the DXT and palette decoders, the little-endian readers and the parsers for keys,
 * config lines and quoted text are each called directly. Expected values are worked out from the
 * input bits, and each group that can fail also gets input that is cut short, too large or
 * malformed. The DXT tests share dxt1_block, which serves as a whole Dxt1 block or as the colour
 * half of a Dxt3 or Dxt5 block.
 */
#include "skv/casc/casc_reader.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "casc_test_support.h"
#include "skv/casc/casc_storage.h"

namespace skv {
namespace {

using test::bytes_of;

// Both seeds and both results matter, since the root name hash is made of two 32-bit halves. Empty
// text skips the mixing, so its results are plain sums: with a secondary seed of 0xdeadbeef the
// primary is 0xdeadbeef + 0xdeadbeef = 0xbd5b7dde after the carry is dropped.
TEST(Lookup3, MatchesPublishedValues) {
    struct Case { const char* text; std::uint32_t primary_seed, secondary_seed, primary, secondary; };
    for (const Case& c : {Case{"", 0, 0, 0xdeadbeef, 0xdeadbeef}, Case{"", 0, 0xdeadbeef, 0xbd5b7dde, 0xdeadbeef},
                          Case{"", 0xdeadbeef, 0xdeadbeef, 0x9c093ccd, 0xbd5b7dde},
                          Case{"Four score and seven years ago", 0, 0, 0x17770551, 0xce7226e6},
                          Case{"Four score and seven years ago", 0, 1, 0xe3607cae, 0xbd371de4},
                          Case{"Four score and seven years ago", 1, 0, 0xcd628161, 0x6cbea4b3}}) {
        auto [primary, secondary] = jenkins_hashlittle2(c.text, c.primary_seed, c.secondary_seed);
        EXPECT_EQ(primary, c.primary) << c.text << " " << c.primary_seed << " " << c.secondary_seed;
        EXPECT_EQ(secondary, c.secondary) << c.text << " " << c.primary_seed << " " << c.secondary_seed;
    }
}

TEST(Lookup3, RootNameHashFoldsCaseAndSeparators) {
    EXPECT_EQ(root_name_hash(""), 0xdeadbeefdeadbeefull);
    EXPECT_EQ(root_name_hash("interface/framexml/foo.lua"), root_name_hash("INTERFACE\\FrameXML\\Foo.lua"));
    EXPECT_NE(root_name_hash("interface/framexml/foo.lua"), root_name_hash("interface/framexml/foo.lub"));
    // Lengths either side of the 12-byte step take different tail paths.
    for (std::string text : {"abcdefghijk", "abcdefghijkl", "abcdefghijklm", "abcdefghijklmnopqrstuvwx"}) {
        std::string upper = text;
        // This shift is valid because the texts hold lower-case letters only.
        for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
        EXPECT_EQ(root_name_hash(text), root_name_hash(upper)) << text;
    }
}

// Lays out the 8 bytes in little-endian order: two RGB565 colours, then 2 index bits per pixel
// with pixel 0 in the lowest bits. 0xF800, pure red, becomes 00 F8.
Bytes dxt1_block(std::uint16_t c0, std::uint16_t c1, std::uint32_t indices) {
    return {std::uint8_t(c0), std::uint8_t(c0 >> 8), std::uint8_t(c1), std::uint8_t(c1 >> 8),
            std::uint8_t(indices), std::uint8_t(indices >> 8), std::uint8_t(indices >> 16), std::uint8_t(indices >> 24)};
}

TEST(DxtDecoder, DropsPixelsPastTheImageEdge) {
    // 5 x 3 needs 2 x 1 blocks: a red one, then a blue one of which only the
    // first column shows.
    Bytes data = dxt1_block(0xF800, 0xF800, 0);
    Bytes blue = dxt1_block(0x001F, 0x001F, 0);
    data.insert(data.end(), blue.begin(), blue.end());
    auto image = decode_dxt_blocks(data, 5, 3, DxtFormat::Dxt1, false);
    ASSERT_TRUE(image) << image.error().text();
    ASSERT_EQ(image->size(), 5u * 3 * 4);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Rows are 5 pixels wide in the output, not 8, so the three unused columns of the
            // second block must leave no gap.
            const std::uint8_t* px = &(*image)[(y * 5 + x) * 4];
            if (x < 4) EXPECT_EQ((std::array<int, 4>{px[0], px[1], px[2], px[3]}), (std::array<int, 4>{255, 0, 0, 255}));
            else EXPECT_EQ((std::array<int, 4>{px[0], px[1], px[2], px[3]}), (std::array<int, 4>{0, 0, 255, 255}));
        }
    }
    // Two blocks need 16 bytes; with 15 the whole decode fails and no partial image comes back.
    data.pop_back();
    auto short_data = decode_dxt_blocks(data, 5, 3, DxtFormat::Dxt1, false);
    ASSERT_FALSE(short_data);
    EXPECT_EQ(short_data.error().text(), "Unsupported or corrupt texture: Dxt1 data is truncated");
}

TEST(DxtDecoder, HugeSizeWithLittleDataFailsBeforeAllocating) {
    Bytes data(16, 0);
    for (DxtFormat format : {DxtFormat::Dxt1, DxtFormat::Dxt3, DxtFormat::Dxt5}) {
        // The size makes 2^30 x 2^30 blocks. At 16 bytes each that is 2^64 bytes, which wraps to 0
        // in 64-bit arithmetic and would pass a plain length check.
        auto image = decode_dxt_blocks(data, 0xFFFFFFFF, 0xFFFFFFFF, format, true);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error().value, std::string(dxt_format_text(format)) + " data is truncated");
    }
}

TEST(DxtDecoder, Dxt1ThreeColourModeGivesTransparentBlackOnlyWithAlpha) {
    // Equal endpoints select three-colour mode, and all index bits set gives each pixel entry 3.
    Bytes block = dxt1_block(0x1234, 0x1234, 0xFFFFFFFF);
    auto with_alpha = decode_dxt_blocks(block, 4, 4, DxtFormat::Dxt1, true);
    auto without_alpha = decode_dxt_blocks(block, 4, 4, DxtFormat::Dxt1, false);
    ASSERT_TRUE(with_alpha && without_alpha);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(Bytes(with_alpha->begin() + k * 4, with_alpha->begin() + k * 4 + 4), (Bytes{0, 0, 0, 0}));
        EXPECT_EQ(Bytes(without_alpha->begin() + k * 4, without_alpha->begin() + k * 4 + 4), (Bytes{0, 0, 0, 255}));
    }
}

TEST(DxtDecoder, ColourBlockInterpolatesInFourColourMode) {
    // c0 red > c1 blue: entries 2 and 3 are the thirds between them.
    Bytes block = dxt1_block(0xF800, 0x001F, 0b11100100);
    // The index byte 0b11100100 read from the low end gives 0, 1, 2, 3, so the first four pixels
    // show the four table entries in order. Entry 2 has red (2 * 255 + 0) / 3 = 170.
    auto pixels = decode_dxt_color_block(block.data(), true);
    const int expected[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
    for (int k = 0; k < 4; ++k)
        for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(pixels[k * 4 + ch], expected[k][ch]) << k << " " << ch;
    // Three-colour mode: c0 <= c1 gives the midpoint and transparent black.
    Bytes three = dxt1_block(0x001F, 0xF800, 0b11100100);
    auto p3 = decode_dxt_color_block(three.data(), true);
    // Pixel 2 starts at byte 8 and holds the midpoint, 255 / 2 = 127 rounded down; pixel 3 starts
    // at byte 12.
    EXPECT_EQ((std::array<int, 4>{p3[8], p3[9], p3[10], p3[11]}), (std::array<int, 4>{127, 0, 127, 255}));
    EXPECT_EQ((std::array<int, 4>{p3[12], p3[13], p3[14], p3[15]}), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(DxtDecoder, AlphaOfDxt3AndDxt5) {
    struct Case { DxtFormat format; Bytes alpha_half; int alpha; };
    // These are Dxt5 alpha halves: two endpoints, then 48 bits of 3-bit indices. The first repeats
    // index 1, which picks the second endpoint, 0. The second has 0 <= 255 and so uses the
    // six-step table, where index 7 is a fixed 255. Dxt3 stores 4 bits per pixel instead, and 0x1
    // widens to 1 * 17.
    const Bytes index1 = {255, 0, 0b01001001, 0b10010010, 0b00100100, 0b01001001, 0b10010010, 0b00100100};
    const Bytes index7 = {0, 255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (const Case& c : {Case{DxtFormat::Dxt3, Bytes(8, 0xFF), 255}, Case{DxtFormat::Dxt3, Bytes(8, 0x11), 17},
                          Case{DxtFormat::Dxt5, index1, 0}, Case{DxtFormat::Dxt5, index7, 255}}) {
        Bytes block = c.alpha_half;
        Bytes colour = dxt1_block(0xFFFF, 0, 0);
        block.insert(block.end(), colour.begin(), colour.end());
        // The alpha flag is false, yet the alpha half must still reach the output for these two
        // formats.
        auto image = decode_dxt_blocks(block, 4, 4, c.format, false);
        ASSERT_TRUE(image);
        for (int k = 0; k < 16; ++k) EXPECT_EQ((*image)[k * 4 + 3], c.alpha) << dxt_format_text(c.format) << " " << k;
    }
}

TEST(DxtDecoder, Dxt5SixStepAlphaTable) {
    // a0 = 70 > a1 = 0: index 2 is (6 * 70 + 0) / 7 = 60; a0 = 0 <= a1 = 50:
    // index 2 is (4 * 0 + 50) / 5 = 10 and index 6 is 0.
    Bytes block = {70, 0, 2, 0, 0, 0, 0, 0};
    Bytes colour = dxt1_block(0, 0, 0);
    block.insert(block.end(), colour.begin(), colour.end());
    // A 1 x 1 image shows pixel 0 alone, whose index is the low three bits of byte 2.
    auto image = decode_dxt_blocks(block, 1, 1, DxtFormat::Dxt5, false);
    ASSERT_TRUE(image);
    EXPECT_EQ((*image)[3], 60);
    block[0] = 0;
    block[1] = 50;
    image = decode_dxt_blocks(block, 1, 1, DxtFormat::Dxt5, false);
    EXPECT_EQ((*image)[3], 10);
    block[2] = 6;
    image = decode_dxt_blocks(block, 1, 1, DxtFormat::Dxt5, false);
    EXPECT_EQ((*image)[3], 0);
}

TEST(PaletteDecoder, DecodesEntriesAndAlphaDepths) {
    Bytes palette(1024, 0);
    // Entries are stored blue, green, red, so 10 20 30 comes out as 30 20 10. The fourth byte,
    // 0x40, must not leak into the alpha.
    palette[0] = 0x10; palette[1] = 0x20; palette[2] = 0x30; palette[3] = 0x40;
    palette[4] = 0x01; palette[5] = 0x02; palette[6] = 0x03;
    struct Case { std::uint32_t depth; Bytes data; Bytes alphas; };
    // One index byte per pixel comes first, then the packed alphas from the low bits up. At depth
    // 4, 0xF1 gives 1 * 17 = 17 for the first pixel and 15 * 17 = 255 for the second; depth 0 has
    // no alpha bytes and gives 255.
    for (const Case& c : {Case{0, {0, 1}, {255, 255}}, Case{1, {0, 1, 0b10}, {0, 255}},
                          Case{4, {0, 1, 0xF1}, {17, 255}}, Case{8, {0, 1, 7, 9}, {7, 9}}}) {
        auto pixels = decode_palettized_pixels(palette, c.data, 2, c.depth);
        ASSERT_TRUE(pixels) << pixels.error().text();
        EXPECT_EQ(*pixels, (Bytes{0x30, 0x20, 0x10, c.alphas[0], 0x03, 0x02, 0x01, c.alphas[1]})) << c.depth;
    }
}

TEST(PaletteDecoder, RefusesBadDepthAndShortData) {
    Bytes palette(1024, 0);
    auto bad_depth = decode_palettized_pixels(palette, Bytes(10, 0), 2, 2);
    ASSERT_FALSE(bad_depth);
    EXPECT_EQ(bad_depth.error().text(), "Unsupported or corrupt texture: BLP palette alpha depth 2");
    // Depth 1 and 9 pixels need 9 + 2 bytes.
    EXPECT_TRUE(decode_palettized_pixels(palette, Bytes(11, 0), 9, 1));
    auto short_data = decode_palettized_pixels(palette, Bytes(10, 0), 9, 1);
    ASSERT_FALSE(short_data);
    EXPECT_EQ(short_data.error().value, "BLP palette indices are truncated");
    // The pixel count can't be doubled or multiplied by 4 without overflow, so it must be refused
    // before any buffer is sized from it.
    EXPECT_FALSE(decode_palettized_pixels(palette, Bytes(10, 0), SIZE_MAX, 8));
    // A palette needs 256 entries of 4 bytes, and this one is a byte short even though index 0 is
    // all that is used.
    EXPECT_FALSE(decode_palettized_pixels(Bytes(1023, 0), Bytes(10, 0), 1, 0));
}

TEST(LittleEndianReaders, FailWithTheOffsetPastTheEnd) {
    Bytes bytes = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(*read_u16_le_at(bytes, 4), 0x0605);
    EXPECT_EQ(*read_u32_le_at(bytes, 2), 0x06050403u);
    // Four bytes from offset 3 would need byte 6, one past the end. For SIZE_MAX below, offset + 2
    // wraps to 1, so the bounds check must not rely on that sum.
    auto past = read_u32_le_at(bytes, bytes.size() - 3);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().text(), "Invalid DB2 file: truncated at 3");
    EXPECT_EQ(read_u16_le_at(bytes, SIZE_MAX).error().text(), fmt::format("Invalid DB2 file: truncated at {}", SIZE_MAX));
    EXPECT_EQ(record_out_of_range().text(), "Invalid DB2 file: record out of range");
    EXPECT_EQ(truncated_pallet_data().text(), "Invalid DB2 file: truncated pallet data");
}

TEST(HexKey, ParsesExactlyThirtyTwoDigits) {
    // Blanks around the key are dropped and both letter cases are accepted. The refused ones
    // include 31 digits, 33 digits and a letter outside the hex range.
    auto key = parse_hex_key16("  00112233445566778899AaBbCcDdEeFf \t");
    ASSERT_TRUE(key);
    EXPECT_EQ(hex_lower(*key), "00112233445566778899aabbccddeeff");
    for (const char* bad : {"00112233445566778899aabbccddeef", "00112233445566778899aabbccddeeff0",
                            "00112233445566778899aabbccddeefg", ""})
        EXPECT_FALSE(parse_hex_key16(bad)) << bad;
}

TEST(BuildConfig, FindsTheFirstEntryOfTheExactKey) {
    // root-size comes first to catch matching by prefix, and the second root line to catch taking
    // the last one. The double space must not yield an empty value, nor the carriage return end up
    // in one.
    const std::string config = "# Build Configuration\r\nroot-size = 5\r\nroot = aa  bb\r\nroot = cc\r\nempty =\r\n";
    auto root = build_config_values(config, "root");
    ASSERT_TRUE(root);
    EXPECT_EQ(*root, (std::vector<std::string_view>{"aa", "bb"}));
    // A key with nothing after the equals sign is found with no values, which differs from a
    // missing key, an error.
    EXPECT_TRUE(build_config_values(config, "empty")->empty());
    auto missing = build_config_values("root-size = 5\n", "root");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "Build config has no 'root' entry");
}

TEST(QuotedValues, ReadTheTextBetweenQuotes) {
    EXPECT_EQ(quoted_value_after(R"(  Type = "number", Nilable = false)", "Type ="), "number");
    EXPECT_EQ(quoted_value_after("  Type = number,", "Type ="), std::nullopt);
    EXPECT_EQ(quoted_value_after(R"(Name = "open)", "Name ="), std::nullopt);
    EXPECT_EQ(quoted_value_after(R"(Type = "x")", "Name ="), std::nullopt);
    // A backslash doesn't escape a quote: the text ends at the next quote character and the
    // backslash stays in it.
    EXPECT_EQ(quoted_value(R"(   "a\"b")"), "a\\");
    EXPECT_EQ(enum_default_text(-3), "-3");
    EXPECT_EQ(enum_default_text(std::nullopt), "{}");
}

}  // namespace
}  // namespace skv
