/*
 * Checks the bytes of ZIP and PNG files made in memory. The ZIP tests read header fields at fixed
 * offsets with u16 and u32, pass an archive through read_zip_members, and probe the limits of the
 * 16-bit fields. The PNG tests find the IDAT chunk, inflate it with zlib and undo the row filters,
 * so the pixels are compared with the source image without relying on the encoder. One more test
 * compares the deflated stream itself with a single zlib call.
 */
#include "skv/app/common/zip_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "skv/app/package/externals.h"
#include "skv/app/report/png_encoder.h"

namespace skv {
namespace {

// Reads little-endian, as ZIP stores its numbers. The casts to unsigned char matter: where char is
// signed, a byte from 0x80 up would otherwise be extended with one bits and spoil the result.
std::uint32_t u16(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}
std::uint32_t u32(const std::string& s, std::size_t at) { return u16(s, at) | (u16(s, at + 2) << 16); }

TEST(ZipWriterTest, EmptyListIsTheEndRecordAlone) {
    std::string zip = write_zip({}, 0).value();
    // The end record is 22 bytes when it carries no comment. The fields read below are the entry
    // count and the size and offset of the central directory, all 0 here.
    ASSERT_EQ(zip.size(), 22u);
    EXPECT_EQ(u32(zip, 0), 0x06054B50u);
    EXPECT_EQ(u16(zip, 10), 0u);
    EXPECT_EQ(u32(zip, 12), 0u);
    EXPECT_EQ(u32(zip, 16), 0u);
}

TEST(ZipWriterTest, OneEntryLayout) {
    // This many Unix seconds is the start of 1980, the earliest moment a DOS date can hold.
    std::string zip = write_zip({{"a.txt", "abc"}}, 315'532'800).value();
    EXPECT_EQ(u32(zip, 0), 0x04034B50u);
    EXPECT_EQ(u16(zip, 4), 20u);
    // Bit 11 marks the name as UTF-8. It is set even for a plain ASCII name like this one.
    EXPECT_EQ(u16(zip, 6), 0x0800u);
    EXPECT_EQ(u16(zip, 8), 8u);
    EXPECT_EQ(u16(zip, 10), 0u);      // DOS time
    EXPECT_EQ(u16(zip, 12), 0x0021u); // 1980-01-01
    EXPECT_EQ(u32(zip, 14), static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("abc"), 3)));
    std::uint32_t compressed = u32(zip, 18);
    EXPECT_EQ(u32(zip, 22), 3u);
    EXPECT_EQ(u16(zip, 26), 5u);
    // The directory must start right after the 30-byte local header, the 5 bytes of the name and
    // the data, so nothing may be written between them, such as an extra field or a data
    // descriptor.
    std::size_t central = 30 + 5 + compressed;
    EXPECT_EQ(u32(zip, central), 0x02014B50u);
    // The offset of the entry's local header, 0 because the first entry opens the file.
    EXPECT_EQ(u32(zip, central + 42), 0u);
    std::size_t end = zip.size() - 22;
    EXPECT_EQ(u32(zip, end + 16), central);
    // One directory record: 46 fixed bytes and the 5-byte name.
    EXPECT_EQ(u32(zip, end + 12), 46u + 5u);
}

TEST(ZipWriterTest, DosTimeAndDate) {
    struct Case {
        std::uint64_t when;
        std::uint32_t time;
        std::uint32_t date;
    };
    // Time 0 lies before 1980 and is raised to the first DOS date. The last case is 22:13:20 in
    // UTC: 22 << 11 | 13 << 5 | 20 / 2 = 0xB1AA, the seconds being kept in steps of two. Its date
    // is 43 << 9 | 11 << 5 | 14 = 0x576E, with the year counted from 1980.
    for (Case c : {Case{0, 0, 0x0021}, Case{315'532'800, 0, 0x0021}, Case{1'700'000'000, 0xB1AA, 0x576E}}) {
        std::string zip = write_zip({{"x", ""}}, c.when).value();
        EXPECT_EQ(u16(zip, 10), c.time) << c.when;
        EXPECT_EQ(u16(zip, 12), c.date) << c.when;
    }
}

TEST(ZipWriterTest, OwnReaderReadsWhatTheWriterWrote) {
    std::string big(100000, 'z');
    // Covers a name outside ASCII, an entry without data, and data that shrinks a lot when
    // deflated.
    std::string zip = write_zip({{"Dir/été.lua", "print(1)"}, {"Dir/empty", ""}, {"Dir/big", big}}, 0).value();
    auto members = read_zip_members(zip);
    ASSERT_TRUE(members.has_value()) << members.error();
    ASSERT_EQ(members->size(), 3u);
    EXPECT_EQ((*members)[0].name, "Dir/été.lua");
    EXPECT_EQ((*members)[0].data, "print(1)");
    EXPECT_EQ((*members)[1].data, "");
    EXPECT_EQ((*members)[2].data, big);
    // Equal input and time must give equal bytes, so nothing such as the current time may leak
    // into the file.
    EXPECT_EQ(write_zip({{"a", "b"}}, 5).value(), write_zip({{"a", "b"}}, 5).value());
}

TEST(ZipWriterTest, RefusesWhatTheFieldsCannotHoldInsteadOfWrapping) {
    // 65,535 entries fit the 16-bit count; one more would wrap it to 0.
    std::vector<ZipEntry> many(kMaxZipEntries + 1, ZipEntry{"x", ""});
    auto refused = write_zip(many, 0);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "A ZIP file holds at most 65535 files, and this one would hold 65536.");

    // 0x10000 is one more than a 16-bit name length can hold and would be stored as 0.
    auto long_name = write_zip({{std::string(0x10000, 'n'), ""}}, 0);
    ASSERT_FALSE(long_name.has_value());
    EXPECT_EQ(long_name.error(), "The name of a file in the ZIP file is 65536 bytes long; at most 65535 fit.");
}

TEST(PngEncoderTest, CropsClipsAndForcesOpaqueAlpha) {
    CapturedImage image{4, 3, std::vector<std::uint8_t>(4 * 3 * 4, 0)};
    image.rgba[0] = 10;  // pixel (0,0), alpha stays 0 in the source
    // The rectangle is left, top, right, bottom. Clipped to the 4 by 3 image, -5 to 100 becomes 0
    // to 4, and two rows remain.
    auto png = encode_png(image, CropRect{-5.0f, 0.0f, 100.0f, 2.0f});
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, 4u);
    EXPECT_EQ(png->height, 2u);
    EXPECT_EQ(png->bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png->bytes.substr(12, 4), "IHDR");
    // Decode the single IDAT chunk and check the first pixel row.
    std::size_t idat = png->bytes.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // A PNG chunk has its length in the four bytes before its type, most significant byte first,
    // unlike the ZIP fields above.
    std::uint32_t length = (static_cast<unsigned char>(png->bytes[idat - 4]) << 24) |
                           (static_cast<unsigned char>(png->bytes[idat - 3]) << 16) |
                           (static_cast<unsigned char>(png->bytes[idat - 2]) << 8) |
                           static_cast<unsigned char>(png->bytes[idat - 1]);
    // Two rows, each with one filter byte and four pixels of four bytes: 34 bytes.
    std::string raw(2 * (1 + 16), '\0');
    uLongf raw_size = raw.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                         reinterpret_cast<const Bytef*>(png->bytes.data() + idat + 4), length),
              Z_OK);
    EXPECT_EQ(raw[0], 2);  // rows shorter than 32 bytes use Up
    // Up predicts from the row above, which counts as zeros for the first row, so the filtered
    // bytes here equal the pixel bytes. Index 4 is then the first pixel's alpha, 0 in the source
    // and 255 in the file.
    EXPECT_EQ(static_cast<unsigned char>(raw[1]), 10);
    EXPECT_EQ(static_cast<unsigned char>(raw[4]), 255);
    // Left equals right, so the crop has no width and no image is made.
    EXPECT_FALSE(encode_png(image, CropRect{2, 1, 2, 3}).has_value());
}

// The IDAT payload of an encoded PNG, inflated: a filter byte and the
// filtered bytes for each row.
struct PngPayload {
    std::string deflated;
    std::string filtered;
};

// Reads the first IDAT chunk only, so the whole stream has to be in it. On failure filtered stays
// empty, which callers must check before indexing into it; filtered_size has to be the exact size,
// (stride + 1) * height.
PngPayload png_payload(const EncodedPng& png, std::size_t filtered_size) {
    PngPayload payload;
    const std::size_t idat = png.bytes.find("IDAT");
    if (idat == std::string::npos) return payload;
    const auto byte_at = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(png.bytes[at]));
    };
    const std::uint32_t length =
        (byte_at(idat - 4) << 24) | (byte_at(idat - 3) << 16) | (byte_at(idat - 2) << 8) | byte_at(idat - 1);
    payload.deflated = png.bytes.substr(idat + 4, length);
    payload.filtered.resize(filtered_size);
    uLongf size = payload.filtered.size();
    // A longer stream makes uncompress fail, while a shorter one succeeds with a smaller size, so
    // both results are tested.
    if (uncompress(reinterpret_cast<Bytef*>(payload.filtered.data()), &size,
                   reinterpret_cast<const Bytef*>(payload.deflated.data()), payload.deflated.size()) != Z_OK ||
        size != filtered_size) {
        payload.filtered.clear();
    }
    return payload;
}

// An image whose rows suit each of the filters in turn: flat runs, ramps
// across and down, and noise.
CapturedImage mixed_test_image(std::uint32_t width, std::uint32_t height) {
    CapturedImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    // A fixed seed gives the same image on each run. The unsigned arithmetic wraps by definition,
    // so the platform doesn't matter either.
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::uint32_t c = 0; c < 4; ++c) {
                noise = noise * 1103515245u + 12345u;
                std::uint8_t value = 0;
                // Bands of seven rows, repeating every 28: rows 0 to 6 are flat runs, 7 to 13
                // ramps, 14 to 20 an XOR pattern and 21 to 27 noise.
                switch ((y / 7) % 4) {
                    case 0: value = static_cast<std::uint8_t>(40 * c + (x / 16) * 8); break;
                    case 1: value = static_cast<std::uint8_t>(x * 3 + y * 5 + c); break;
                    case 2: value = static_cast<std::uint8_t>((x ^ y) * (c + 1)); break;
                    default: value = static_cast<std::uint8_t>(noise >> 16); break;
                }
                image.rgba[(std::size_t{y} * width + x) * 4 + c] = value;
            }
        }
    }
    return image;
}

TEST(PngEncoderTest, RowsUnfilterToTheCroppedOpaquePixels) {
    const CapturedImage image = mixed_test_image(120, 90);
    // The crop starts off the origin and ends inside the image, so a mix-up of image width and
    // crop width, or a lost offset, shows up as wrong pixels.
    const std::uint32_t x0 = 3, y0 = 2, width = 110, height = 85;
    auto png = encode_png(image, CropRect{float(x0), float(y0), float(x0 + width), float(y0 + height)});
    ASSERT_TRUE(png.has_value());
    const std::size_t stride = std::size_t{width} * 4;
    const PngPayload payload = png_payload(*png, (stride + 1) * height);
    ASSERT_FALSE(payload.filtered.empty());
    std::vector<std::uint8_t> prior(stride, 0), row(stride);
    std::set<int> filters_seen;
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const std::uint8_t*>(payload.filtered.data()) + y * (stride + 1);
        const int filter = in[0];
        filters_seen.insert(filter);
        for (std::size_t i = 0; i < stride; ++i) {
            // The left neighbour is four bytes back, the same channel of the previous pixel. It is
            // read from the row being rebuilt, so bytes must be restored in order; outside the
            // image neighbours count as 0.
            const int left = i >= 4 ? row[i - 4] : 0, up = prior[i], up_left = i >= 4 ? prior[i - 4] : 0;
            int predicted = 0;
            if (filter == 1) predicted = left;
            if (filter == 2) predicted = up;
            if (filter == 3) predicted = (left + up) / 2;
            if (filter == 4) {
                // The Paeth predictor: the neighbour closest to left + up - up_left wins, with
                // ties going to left, then up. With left 10, up 20 and up_left 12, p is 18 and up
                // is taken.
                const int p = left + up - up_left;
                const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - up_left);
                predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : up_left;
            }
            // The sum is meant to wrap at 256, since filtered bytes are differences modulo 256.
            row[i] = static_cast<std::uint8_t>(in[1 + i] + predicted);
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::uint32_t c = 0; c < 4; ++c) {
                const std::uint8_t expected =
                    c == 3 ? 255 : image.rgba[((std::size_t{y0} + y) * image.width + x0 + x) * 4 + c];
                ASSERT_EQ(row[x * 4 + c], expected) << "row " << y << ", pixel " << x << ", channel " << c;
            }
        }
        // The next row is predicted from restored bytes, not from filtered ones.
        prior = row;
    }
    // Proves that each branch above was used. It depends on the image and the crop, so changing
    // either may lose a filter.
    EXPECT_EQ(filters_seen, (std::set<int>{1, 2, 3, 4}));
}

// The rows are deflated as they are filtered; the stream must be the one a
// single deflate of all the rows gives, so that a screenshot's file is the
// same bytes however it is produced.
TEST(PngEncoderTest, DeflatedRowsAreTheOneShotStream) {
    const CapturedImage image = mixed_test_image(700, 400);
    auto png = encode_png(image, CropRect{0, 0, 700, 400});
    ASSERT_TRUE(png.has_value());
    const PngPayload payload = png_payload(*png, (700 * 4 + 1) * 400);
    ASSERT_FALSE(payload.filtered.empty());
    std::string one_shot(compressBound(payload.filtered.size()), '\0');
    uLongf size = one_shot.size();
    // Level 6 has to match the encoder's, or the streams differ though the pixels agree. Both use
    // the zlib the test is linked with, so no stored bytes need updating when zlib changes.
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(one_shot.data()), &size,
                        reinterpret_cast<const Bytef*>(payload.filtered.data()), payload.filtered.size(), 6),
              Z_OK);
    one_shot.resize(size);
    EXPECT_EQ(payload.deflated, one_shot);
}

}  // namespace
}  // namespace skv
