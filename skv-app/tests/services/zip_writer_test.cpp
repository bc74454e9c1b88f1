#include "skv/app/common/zip_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "skv/app/package/externals.h"
#include "skv/app/report/png_encoder.h"

namespace skv {
namespace {

std::uint32_t u16(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}
std::uint32_t u32(const std::string& s, std::size_t at) { return u16(s, at) | (u16(s, at + 2) << 16); }

TEST(ZipWriterTest, EmptyListIsTheEndRecordAlone) {
    std::string zip = write_zip({}, 0).value();
    ASSERT_EQ(zip.size(), 22u);
    EXPECT_EQ(u32(zip, 0), 0x06054B50u);
    EXPECT_EQ(u16(zip, 10), 0u);
    EXPECT_EQ(u32(zip, 12), 0u);
    EXPECT_EQ(u32(zip, 16), 0u);
}

TEST(ZipWriterTest, OneEntryLayout) {
    std::string zip = write_zip({{"a.txt", "abc"}}, 315'532'800).value();
    EXPECT_EQ(u32(zip, 0), 0x04034B50u);
    EXPECT_EQ(u16(zip, 4), 20u);
    EXPECT_EQ(u16(zip, 6), 0x0800u);
    EXPECT_EQ(u16(zip, 8), 8u);
    EXPECT_EQ(u16(zip, 10), 0u);      // DOS time
    EXPECT_EQ(u16(zip, 12), 0x0021u); // 1980-01-01
    EXPECT_EQ(u32(zip, 14), static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("abc"), 3)));
    std::uint32_t compressed = u32(zip, 18);
    EXPECT_EQ(u32(zip, 22), 3u);
    EXPECT_EQ(u16(zip, 26), 5u);
    std::size_t central = 30 + 5 + compressed;
    EXPECT_EQ(u32(zip, central), 0x02014B50u);
    EXPECT_EQ(u32(zip, central + 42), 0u);
    std::size_t end = zip.size() - 22;
    EXPECT_EQ(u32(zip, end + 16), central);
    EXPECT_EQ(u32(zip, end + 12), 46u + 5u);
}

TEST(ZipWriterTest, DosTimeAndDate) {
    struct Case {
        std::uint64_t when;
        std::uint32_t time;
        std::uint32_t date;
    };
    for (Case c : {Case{0, 0, 0x0021}, Case{315'532'800, 0, 0x0021}, Case{1'700'000'000, 0xB1AA, 0x576E}}) {
        std::string zip = write_zip({{"x", ""}}, c.when).value();
        EXPECT_EQ(u16(zip, 10), c.time) << c.when;
        EXPECT_EQ(u16(zip, 12), c.date) << c.when;
    }
}

TEST(ZipWriterTest, OwnReaderReadsWhatTheWriterWrote) {
    std::string big(100000, 'z');
    std::string zip = write_zip({{"Dir/été.lua", "print(1)"}, {"Dir/empty", ""}, {"Dir/big", big}}, 0).value();
    auto members = read_zip_members(zip);
    ASSERT_TRUE(members.has_value()) << members.error();
    ASSERT_EQ(members->size(), 3u);
    EXPECT_EQ((*members)[0].name, "Dir/été.lua");
    EXPECT_EQ((*members)[0].data, "print(1)");
    EXPECT_EQ((*members)[1].data, "");
    EXPECT_EQ((*members)[2].data, big);
    EXPECT_EQ(write_zip({{"a", "b"}}, 5).value(), write_zip({{"a", "b"}}, 5).value());
}

TEST(ZipWriterTest, RefusesWhatTheFieldsCannotHoldInsteadOfWrapping) {
    // 65,535 entries fit the 16-bit count; one more would wrap it to 0.
    std::vector<ZipEntry> many(kMaxZipEntries + 1, ZipEntry{"x", ""});
    auto refused = write_zip(many, 0);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "A ZIP file holds at most 65535 files, and this one would hold 65536.");

    auto long_name = write_zip({{std::string(0x10000, 'n'), ""}}, 0);
    ASSERT_FALSE(long_name.has_value());
    EXPECT_EQ(long_name.error(), "The name of a file in the ZIP file is 65536 bytes long; at most 65535 fit.");
}

TEST(PngEncoderTest, CropsClipsAndForcesOpaqueAlpha) {
    CapturedImage image{4, 3, std::vector<std::uint8_t>(4 * 3 * 4, 0)};
    image.rgba[0] = 10;  // pixel (0,0), alpha stays 0 in the source
    auto png = encode_png(image, CropRect{-5.0f, 0.0f, 100.0f, 2.0f});
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, 4u);
    EXPECT_EQ(png->height, 2u);
    EXPECT_EQ(png->bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png->bytes.substr(12, 4), "IHDR");
    // Decode the single IDAT chunk and check the first pixel row.
    std::size_t idat = png->bytes.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    std::uint32_t length = (static_cast<unsigned char>(png->bytes[idat - 4]) << 24) |
                           (static_cast<unsigned char>(png->bytes[idat - 3]) << 16) |
                           (static_cast<unsigned char>(png->bytes[idat - 2]) << 8) |
                           static_cast<unsigned char>(png->bytes[idat - 1]);
    std::string raw(2 * (1 + 16), '\0');
    uLongf raw_size = raw.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                         reinterpret_cast<const Bytef*>(png->bytes.data() + idat + 4), length),
              Z_OK);
    EXPECT_EQ(raw[0], 2);  // rows shorter than 32 bytes use Up
    EXPECT_EQ(static_cast<unsigned char>(raw[1]), 10);
    EXPECT_EQ(static_cast<unsigned char>(raw[4]), 255);
    EXPECT_FALSE(encode_png(image, CropRect{2, 1, 2, 3}).has_value());
}

}  // namespace
}  // namespace skv
