#include "skv/app/report/png_encoder.h"

#include <zlib.h>

#include <cmath>
#include <cstdlib>

namespace skv {

namespace {

std::uint32_t truncate_coordinate(float value) {
    if (std::isnan(value) || value <= 0.0f) return 0;
    if (value >= 4294967295.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(value);
}

void put32_be(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>((value >> 16) & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
    put32_be(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    put32_be(out, static_cast<std::uint32_t>(
                      crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

std::uint8_t paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

void filter_row(Filter filter, const std::uint8_t* row, const std::uint8_t* prior, std::size_t length,
                std::uint8_t* out) {
    constexpr std::size_t bpp = 4;
    for (std::size_t i = 0; i < length; ++i) {
        int left = i >= bpp ? row[i - bpp] : 0;
        int up = prior ? prior[i] : 0;
        int up_left = (prior && i >= bpp) ? prior[i - bpp] : 0;
        int predicted = 0;
        switch (filter) {
            case kSub: predicted = left; break;
            case kUp: predicted = up; break;
            case kAverage: predicted = (left + up) / 2; break;
            case kPaeth: predicted = paeth(left, up, up_left); break;
            default: break;
        }
        out[i] = static_cast<std::uint8_t>(row[i] - predicted);
    }
}

std::uint64_t signed_sum(const std::uint8_t* bytes, std::size_t length) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum += static_cast<std::uint64_t>(std::abs(static_cast<std::int8_t>(bytes[i])));
    return sum;
}

}  // namespace

std::optional<EncodedPng> encode_png(const CapturedImage& image, const CropRect& crop) {
    std::uint32_t x0 = truncate_coordinate(crop.min_x);
    std::uint32_t y0 = truncate_coordinate(crop.min_y);
    std::uint32_t x1 = std::min(truncate_coordinate(crop.max_x), image.width);
    std::uint32_t y1 = std::min(truncate_coordinate(crop.max_y), image.height);
    if (x0 >= x1 || y0 >= y1) return std::nullopt;
    if (image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) return std::nullopt;
    std::uint32_t width = x1 - x0;
    std::uint32_t height = y1 - y0;
    std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> pixels(stride * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* src = image.rgba.data() + ((static_cast<std::size_t>(y0 + y) * image.width + x0) * 4);
        std::uint8_t* dst = pixels.data() + y * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            dst[x * 4] = src[x * 4];
            dst[x * 4 + 1] = src[x * 4 + 1];
            dst[x * 4 + 2] = src[x * 4 + 2];
            dst[x * 4 + 3] = 255;
        }
    }

    // Adaptive filtering: Up, Sub, Average, Paeth in turn, the smallest sum
    // of absolute signed bytes wins (a later one on a tie), a sum of 0 stops
    // the search, and rows shorter than 32 bytes always take Up.
    std::string filtered;
    filtered.reserve((stride + 1) * height);
    std::vector<std::uint8_t> candidate(stride), best(stride);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels.data() + y * stride;
        const std::uint8_t* prior = y > 0 ? row - stride : nullptr;
        Filter chosen = kUp;
        filter_row(kUp, row, prior, stride, best.data());
        if (stride >= 32) {
            std::uint64_t best_sum = signed_sum(best.data(), stride);
            for (Filter filter : {kSub, kAverage, kPaeth}) {
                if (best_sum == 0) break;
                filter_row(filter, row, prior, stride, candidate.data());
                std::uint64_t sum = signed_sum(candidate.data(), stride);
                if (sum <= best_sum) {
                    best_sum = sum;
                    chosen = filter;
                    best.swap(candidate);
                }
            }
        }
        filtered.push_back(static_cast<char>(chosen));
        filtered.append(reinterpret_cast<const char*>(best.data()), stride);
    }

    uLongf bound = compressBound(filtered.size());
    std::string compressed(bound, '\0');
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &bound,
                  reinterpret_cast<const Bytef*>(filtered.data()), filtered.size(), 6) != Z_OK)
        return std::nullopt;
    compressed.resize(bound);

    EncodedPng png;
    png.width = width;
    png.height = height;
    png.bytes = std::string("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32_be(header, width);
    put32_be(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);
    put_chunk(png.bytes, "IHDR", header);
    put_chunk(png.bytes, "IDAT", compressed);
    put_chunk(png.bytes, "IEND", "");
    return png;
}

}  // namespace skv
