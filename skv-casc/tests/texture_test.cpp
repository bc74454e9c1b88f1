/*
 * Builds small BLP2 and TGA files byte by byte in memory and checks what the texture code makes of
 * them, from parsing a reference to the decoded pixels or the exact error text. Expected pixels
 * are four bytes each in the order red, green, blue, alpha, with the top row first, whatever order
 * the file stores. The refusal tests start from a well-formed file and spoil one property, so that
 * a given check must fire. The last test writes such files into a storage in a temporary folder
 * and reads them back by path and by ID.
 */
#include "skv/casc/texture.h"

#include <gtest/gtest.h>

#include "casc_test_support.h"
#include "skv/casc/casc_builder.h"
#include "skv/casc/casc_storage.h"

namespace skv {
namespace {

using test::bytes_of;
using test::TempDir;

// Overwrites four bytes, lowest first, and never grows the buffer: the caller must already have
// sized it to at least `at + 4`. 8193 (0x2001) becomes 01 20 00 00.
void put_le32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
}

// A BLP2 file with its mip 0 right after the header and palette.
Bytes blp(std::uint8_t colour_encoding, std::uint8_t alpha_depth, std::uint8_t alpha_encoding, std::uint32_t width,
          std::uint32_t height, const Bytes& mip, const Bytes& palette = Bytes(1024, 0)) {
    Bytes file = {'B', 'L', 'P', '2', 1, 0, 0, 0, colour_encoding, alpha_depth, alpha_encoding, 0};
    // The header takes 148 bytes; the resize must come before the put_le32 calls, which write as
    // far as byte 87.
    file.resize(148, 0);
    put_le32(file, 12, width);
    put_le32(file, 16, height);
    file.insert(file.end(), palette.begin(), palette.end());
    // Taken after the palette went in and before the mip does, so the size at this moment is the
    // mip's offset: 148 + 1024 = 1172 with the default palette. Bytes 20 and 84 hold the offset
    // and size of mip 0.
    put_le32(file, 20, static_cast<std::uint32_t>(file.size()));
    put_le32(file, 84, static_cast<std::uint32_t>(mip.size()));
    file.insert(file.end(), mip.begin(), mip.end());
    return file;
}

// An uncompressed or run-length TGA with the given header fields.
Bytes tga(std::uint8_t image_type, std::uint16_t width, std::uint16_t height, std::uint8_t bits,
          std::uint8_t descriptor, const Bytes& data) {
    // The 18-byte header has no ID text and no colour map, so the data follows it directly. Width
    // and height are stored low byte first.
    Bytes file = {0, 0, image_type, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  std::uint8_t(width), std::uint8_t(width >> 8), std::uint8_t(height), std::uint8_t(height >> 8),
                  bits, descriptor};
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

TEST(TextureRef, ParsesIdsAndPaths) {
    struct Case { const char* text; std::optional<TextureRef> ref; };
    // 4294967295 is the largest 32-bit value; one more no longer fits and the text becomes a path
    // instead of an error. The value decides and not the digit count, so twenty digits with
    // leading zeros still give 7. Only blank text gives no reference at all.
    for (const Case& c : {Case{"  12345 ", TextureRef::of_file_data_id(12345)}, Case{"+5", TextureRef::of_file_data_id(5)},
                          Case{"4294967295", TextureRef::of_file_data_id(4294967295u)},
                          Case{"4294967296", TextureRef::of_path("4294967296")},
                          Case{"00000000000000000007", TextureRef::of_file_data_id(7)},
                          Case{"99999999999999999999999", TextureRef::of_path("99999999999999999999999")},
                          Case{"-5", TextureRef::of_path("-5")}, Case{"+", TextureRef::of_path("+")},
                          Case{"Interface/Buttons/Foo", TextureRef::of_path("Interface\\Buttons\\Foo")},
                          Case{" \t ", std::nullopt}, Case{"", std::nullopt}}) {
        EXPECT_EQ(parse_texture_ref(c.text), c.ref) << c.text;
    }
}

TEST(TextureRef, SplitsAddonPathsThatStayInsideTheAddon) {
    using Split = std::optional<std::pair<std::string, std::string>>;
    struct Case { const char* path; Split split; };
    // The Interface\AddOns prefix matches in any letter case, and the rest keeps its spelling. A
    // "." is kept inside the addon's own path but refused as the addon name, where it would make
    // "Other" look like a file of the addon. "..", a drive colon and an empty component are
    // refused in either place.
    for (const Case& c : {Case{"INTERFACE\\ADDONS\\MyAddon\\Media\\Bar.tga", Split({"MyAddon", "Media\\Bar.tga"})},
                          Case{"Interface\\AddOns\\MyAddon\\.\\Bar", Split({"MyAddon", ".\\Bar"})},
                          Case{"Interface\\AddOns\\MyAddon", std::nullopt},
                          Case{"Interface\\AddOns\\MyAddon\\", std::nullopt},
                          Case{"Interface\\Icons\\Foo", std::nullopt},
                          Case{"Interface\\AddOns\\..\\..\\WTF\\Config.wtf", std::nullopt},
                          Case{"Interface\\AddOns\\MyAddon\\..\\..\\Other\\x.blp", std::nullopt},
                          Case{"Interface\\AddOns\\.\\Other\\x.blp", std::nullopt},
                          Case{"Interface\\AddOns\\C:\\Windows\\x.blp", std::nullopt},
                          Case{"Interface\\AddOns\\MyAddon\\C:\\x.blp", std::nullopt},
                          Case{"Interface\\AddOns\\MyAddon\\\\x.blp", std::nullopt},
                          Case{"Interface\\AddOns\\\\x.blp", std::nullopt}}) {
        EXPECT_EQ(split_addon_texture_path(TextureRef::of_path(c.path)), c.split) << c.path;
    }
    // An ID carries no path, so there is nothing to split.
    EXPECT_EQ(split_addon_texture_path(TextureRef::of_file_data_id(5)), std::nullopt);
}

TEST(TextureRef, CandidatesTryBothExtensions) {
    using List = std::vector<std::string>;
    EXPECT_EQ(texture_path_candidates(TextureRef::of_path("Interface\\Buttons\\Foo")),
              (List{"Interface\\Buttons\\Foo.blp", "Interface\\Buttons\\Foo.tga"}));
    // The extension as written is tried first with its letter case kept; the other one follows in
    // lower case.
    EXPECT_EQ(texture_path_candidates(TextureRef::of_path("Interface\\Icons\\Foo.BLP")),
              (List{"Interface\\Icons\\Foo.BLP", "Interface\\Icons\\Foo.tga"}));
    EXPECT_EQ(texture_path_candidates(TextureRef::of_path("Foo.Tga")), (List{"Foo.Tga", "Foo.blp"}));
    // A dot in a folder name is no extension, so both are appended here.
    EXPECT_EQ(texture_path_candidates(TextureRef::of_path("a.blp\\b")), (List{"a.blp\\b.blp", "a.blp\\b.tga"}));
    EXPECT_TRUE(texture_path_candidates(TextureRef::of_file_data_id(1)).empty());
}

TEST(Blp2, DecodesPlainBgra) {
    // 2 x 1 pixels need 8 bytes; the ninth, 0x99, is surplus and must be ignored, not refused.
    auto texture = decode_texture(blp(3, 8, 0, 2, 1, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x99}));
    ASSERT_TRUE(texture) << texture.error().text();
    EXPECT_EQ(texture->width, 2u);
    EXPECT_EQ(texture->height, 1u);
    EXPECT_EQ(texture->pixels, (Bytes{0x30, 0x20, 0x10, 0x40, 0x70, 0x60, 0x50, 0x80}));
    // Six bytes hold one whole pixel; the two left over are dropped.
    EXPECT_EQ(bgra_to_rgba(Bytes{1, 2, 3, 4, 5, 6}), (Bytes{3, 2, 1, 4}));
}

TEST(Blp2, DecodesPalettePixels) {
    Bytes palette(1024, 0);
    // Entry 1 starts at byte 4 and is stored as blue, green, red.
    palette[4] = 0x10; palette[5] = 0x20; palette[6] = 0x30;
    // All indices come first (1, 0), then one alpha byte per pixel (0x7F, 0xFF). Alpha comes from
    // there and not from the palette entry, whose fourth byte is 0.
    auto texture = decode_blp2(blp(1, 8, 0, 2, 1, {1, 0, 0x7F, 0xFF}, palette));
    ASSERT_TRUE(texture) << texture.error().text();
    EXPECT_EQ(texture->pixels, (Bytes{0x30, 0x20, 0x10, 0x7F, 0, 0, 0, 0xFF}));
}

TEST(Blp2, PicksTheDxtVariantFromTheAlphaFields) {
    struct Case { std::uint8_t depth, encoding; const char* variant; };
    // Depths 0 and 1 give Dxt1 whatever the encoding says. Above that, encoding 7 gives Dxt5 and 1
    // gives Dxt3; with encoding 0 the depth decides, 4 for Dxt3 and 8 for Dxt5.
    for (const Case& c : {Case{0, 7, "Dxt1"}, Case{1, 1, "Dxt1"}, Case{8, 7, "Dxt5"}, Case{8, 1, "Dxt3"},
                          Case{4, 0, "Dxt3"}, Case{8, 0, "Dxt5"}}) {
        // An empty mip makes the decoder name the variant it chose.
        Bytes file = blp(2, c.depth, c.encoding, 4, 4, {});
        // With an empty mip the helper's offset equals the file size, 1172. Moving it to 148 puts
        // the start inside the file while the size stays 0, too little for a 4 x 4 block.
        put_le32(file, 20, 148);
        auto texture = decode_blp2(file);
        ASSERT_FALSE(texture);
        EXPECT_EQ(texture.error().text(), std::string("Unsupported or corrupt texture: ") + c.variant + " data is truncated");
    }
    // One 8-byte block covers all 4 x 4 pixels: two 16-bit colours, both 0xF800 (full red in 5-6-5
    // bits), then two-bit indices that are all 0 and pick the first colour.
    Bytes dxt1 = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    auto red = decode_blp2(blp(2, 0, 0, 4, 4, dxt1));
    ASSERT_TRUE(red) << red.error().text();
    EXPECT_EQ(Bytes(red->pixels.begin(), red->pixels.begin() + 4), (Bytes{255, 0, 0, 255}));
}

TEST(Blp2, RefusesBadHeadersSizesAndMips) {
    struct Case { Bytes file; std::string error; };
    Bytes short_header = blp(3, 8, 0, 1, 1, {1, 2, 3, 4});
    // One byte less than the header needs.
    short_header.resize(147);
    Bytes mip_outside = blp(3, 8, 0, 1, 1, {1, 2, 3, 4});
    // Claims 5 bytes where only 4 follow the offset.
    put_le32(mip_outside, 84, 5);
    Bytes mip_zero = blp(3, 8, 0, 1, 1, {1, 2, 3, 4});
    // Offset 0 with 4 bytes would fit in the file, yet it must be refused.
    put_le32(mip_zero, 20, 0);
    Bytes mip_wraps = blp(3, 8, 0, 1, 1, {1, 2, 3, 4});
    // 0xFFFFFFFF + 2 wraps to 1 in 32 bits, so a range check that adds in 32 bits would let this
    // through.
    put_le32(mip_wraps, 20, 0xFFFFFFFF);
    put_le32(mip_wraps, 84, 2);
    // The mip itself lies inside the file, at 1148 of 1149 bytes; only the palette is short, as it
    // would have to reach 1172.
    Bytes short_palette = blp(1, 0, 0, 1, 1, {0}, Bytes(1000, 0));
    const std::string prefix = "Unsupported or corrupt texture: ";
    // The data cases are one byte short: 2 x 2 BGRA needs 16 bytes, and 2 x 2 palette pixels with
    // 8-bit alpha need 4 indices + 4 alphas = 8.
    for (const Case& c : {Case{short_header, "Invalid BLP2 texture header"},
                          Case{blp(3, 8, 0, 0, 64, {}), prefix + "BLP is 0x64"},
                          Case{blp(3, 8, 0, 8193, 1, {}), prefix + "BLP is 8193x1"},
                          Case{blp(3, 8, 0, 1, 0xFFFFFFFF, {}), prefix + "BLP is 1x4294967295"},
                          Case{mip_outside, prefix + "BLP mip 0 lies outside the file"},
                          Case{mip_zero, prefix + "BLP mip 0 lies outside the file"},
                          Case{mip_wraps, prefix + "BLP mip 0 lies outside the file"},
                          Case{short_palette, prefix + "BLP palette is truncated"},
                          Case{blp(3, 8, 0, 2, 2, Bytes(15, 0)), prefix + "BLP BGRA data is truncated"},
                          Case{blp(1, 8, 0, 2, 2, Bytes(7, 0)), prefix + "BLP palette indices are truncated"},
                          Case{blp(1, 3, 0, 2, 2, Bytes(8, 0)), prefix + "BLP palette alpha depth 3"},
                          Case{blp(9, 8, 0, 1, 1, Bytes(4, 0)), prefix + "BLP color encoding 9"}}) {
        auto texture = decode_texture(c.file);
        ASSERT_FALSE(texture) << c.error;
        // Both entry points must report the same text: a file that starts with BLP2 keeps its BLP
        // error and is not tried as a TGA, even when its header is cut short.
        EXPECT_EQ(decode_blp2(c.file).error().text(), c.error);
        EXPECT_EQ(texture.error().text(), c.error);
    }
}

TEST(Blp2, OtherMagicIsABadHeader) {
    // At 204 bytes the file is long enough for the header, so only the magic can cause the error.
    EXPECT_EQ(decode_blp2(bytes_of(std::string("BLP1") + std::string(200, '\0'))).error().text(),
              "Invalid BLP2 texture header");
}

TEST(Tga, DecodesTheStoredOrientations) {
    // 2 x 2, 24-bit: stored rows bottom-up unless the descriptor says otherwise.
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    auto bottom_up = decode_texture(tga(2, 2, 2, 24, 0, data));
    ASSERT_TRUE(bottom_up) << bottom_up.error().text();
    // The stored first row (1 to 6) ends up last. 24-bit pixels have no alpha and get 255.
    EXPECT_EQ(bottom_up->pixels, (Bytes{9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255}));
    auto top_down = decode_texture(tga(2, 2, 2, 24, 0x20, data));
    ASSERT_TRUE(top_down);
    EXPECT_EQ(top_down->pixels, (Bytes{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}));
}

TEST(Tga, DecodesColourMappedGreyAndSixteenBitPixels) {
    // Colour map of two 24-bit entries starting at index 5; pixels 6 and 5.
    Bytes mapped = {0, 1, 1, 5, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20, 1, 2, 3, 4, 5, 6, 6, 5};
    // Indices count from the map's first index: 6 - 5 = 1 picks the second entry, 4 5 6, which
    // comes out as 6 5 4. Only 5 and 6 are valid here.
    auto colours = decode_texture(mapped);
    ASSERT_TRUE(colours) << colours.error().text();
    EXPECT_EQ(colours->pixels, (Bytes{6, 5, 4, 255, 3, 2, 1, 255}));
    mapped.back() = 7;  // outside the map
    EXPECT_EQ(decode_texture(mapped).error().kind, CascErrorKind::BadTexture);

    auto grey = decode_texture(tga(3, 2, 1, 8, 0x20, {0, 200}));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->pixels, (Bytes{0, 0, 0, 255, 200, 200, 200, 255}));

    // A5R5G5B5 with one alpha bit: pure red with the bit set, then blue without.
    auto sixteen = decode_texture(tga(2, 2, 1, 16, 0x21, {0x00, 0xFC, 0x1F, 0x00}));
    ASSERT_TRUE(sixteen);
    // The pixels are the little-endian words 0xFC00 and 0x001F. The top bit becomes alpha 255 or
    // 0, and a five-bit 31 widens to 255.
    EXPECT_EQ(sixteen->pixels, (Bytes{255, 0, 0, 255, 0, 0, 255, 0}));
}

TEST(Tga, DecodesRunLengthPixelsWithAlpha) {
    // A run of three copies of one pixel, then one literal pixel.
    const Bytes data = {0x82, 10, 20, 30, 40, 0x00, 50, 60, 70, 80};
    // In a packet's first byte the top bit marks a run and the low seven bits hold the count less
    // one: 0x82 gives 2 + 1 = 3 copies, 0x00 one literal pixel.
    auto texture = decode_texture(tga(10, 4, 1, 32, 0x28, data));
    ASSERT_TRUE(texture) << texture.error().text();
    EXPECT_EQ(texture->pixels, (Bytes{30, 20, 10, 40, 30, 20, 10, 40, 30, 20, 10, 40, 70, 60, 50, 80}));
    // The same run of three overshoots an image of two pixels and is refused, not cut to fit.
    auto overlong = decode_texture(tga(10, 2, 1, 32, 0x28, data));
    ASSERT_FALSE(overlong);
    EXPECT_EQ(overlong.error().kind, CascErrorKind::BadTexture);
}

TEST(Tga, RefusesOtherFilesAndHugeImages) {
    auto garbage = decode_texture(bytes_of("hello"));
    ASSERT_FALSE(garbage);
    // rfind from position 0 matches the start only, which leaves the reason in the brackets open.
    EXPECT_EQ(garbage.error().text().rfind("Unsupported or corrupt texture: not a BLP2 or TGA file (", 0), 0u)
        << garbage.error().text();
    auto truncated = decode_texture(tga(2, 4, 4, 32, 0, Bytes(10, 0)));
    ASSERT_FALSE(truncated);
    EXPECT_EQ(truncated.error().text().rfind("Unsupported or corrupt texture: not a BLP2 or TGA file (", 0), 0u);
    // The largest allowed image with no pixel data is refused before its
    // buffer would be made.
    for (std::uint8_t type : {2, 10}) {
        // The pixels would take 8192 x 8192 x 4 bytes = 256 MiB. Types 2 and 10 cover the plain
        // and the run-length reader.
        auto empty = decode_texture(tga(type, 8192, 8192, 32, 0, {}));
        ASSERT_FALSE(empty);
        EXPECT_EQ(empty.error().text(), "Unsupported or corrupt texture: not a BLP2 or TGA file (TGA pixel data is truncated)");
    }
    auto huge = decode_texture(tga(2, 9000, 1, 32, 0, {}));
    ASSERT_FALSE(huge);
    // Past 8192 the size itself is the error, without the "not a BLP2 or TGA file" wording.
    EXPECT_EQ(huge.error().text(), "Unsupported or corrupt texture: TGA is 9000x1");
}

TEST(ReadTexture, FindsFilesUnderEitherExtensionAndById) {
    // Declared first and so destroyed last, after the storage opened on its folder.
    TempDir dir;
    Bytes icon = blp(3, 8, 0, 1, 1, {1, 2, 3, 4});
    Bytes bar = tga(2, 1, 1, 32, 0x20, {5, 6, 7, 8});
    // IDs count up from 10 in the order of the names, where '/' sorts before '\': Bar gets 10 and
    // Icon 12, which the ID cases below rely on.
    std::vector<CascBuildFile> files = casc_files_from_map(
        {{"Interface\\Icons\\Icon.blp", icon}, {"Interface/Buttons/Bar.TGA", bar}, {"Interface\\Broken.blp", bytes_of("x")}}, 10);
    auto built = build_casc_install(dir.path(), files);
    ASSERT_TRUE(built);
    auto storage = open_casc_storage(built->data_folder, built->build_key);
    ASSERT_TRUE(storage);

    struct Case { const char* text; Bytes pixels; };
    // Letter case and slash direction don't matter, and a wrong extension falls back to the other:
    // Icon.tga finds Icon.blp.
    for (const Case& c : {Case{"interface/icons/icon", {3, 2, 1, 4}}, Case{"Interface\\Icons\\Icon.tga", {3, 2, 1, 4}},
                          Case{"INTERFACE/BUTTONS/BAR", {7, 6, 5, 8}}, Case{"Interface/Buttons/Bar.blp", {7, 6, 5, 8}},
                          Case{" 12 ", {3, 2, 1, 4}}, Case{"10", {7, 6, 5, 8}}}) {
        auto texture = read_texture(*storage, *parse_texture_ref(c.text));
        ASSERT_TRUE(texture) << c.text << ": " << texture.error().text();
        EXPECT_EQ(texture->pixels, c.pixels) << c.text;
    }
    // The message shows the path with backslashes and without a tried extension.
    EXPECT_EQ(read_texture(*storage, *parse_texture_ref("Interface/Icons/Nope")).error().text(),
              "'Interface\\Icons\\Nope' is not in the root manifest (unknown or unnamed file)");
    EXPECT_EQ(read_texture(*storage, TextureRef::of_file_data_id(99)).error().text(),
              "No file with FileDataID 99 in the root manifest for enUS");
    // Broken.blp is found, so the error must be about its content and not about a missing file.
    EXPECT_EQ(read_texture(*storage, *parse_texture_ref("Interface/Broken")).error().kind, CascErrorKind::BadTexture);
}

}  // namespace
}  // namespace skv
