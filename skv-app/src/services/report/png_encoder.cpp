#include "skv/app/report/png_encoder.h"

#include <zlib.h>

#include <algorithm>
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
    const std::size_t body = out.size();
    out.append(type, 4);
    out += data;
    put32_be(out, static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0),
                                                     reinterpret_cast<const Bytef*>(out.data() + body),
                                                     out.size() - body)));
}

std::uint8_t paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

constexpr std::size_t kBytesPerPixel = 4;

// One loop per filter, so that the choice is not made again for every byte
// of a screenshot's millions. The first pixel of a row has no left
// neighbour, and the first row no prior one (null): both count as zeros.
void filter_row(Filter filter, const std::uint8_t* row, const std::uint8_t* prior, std::size_t length,
                std::uint8_t* out) {
    constexpr std::size_t bpp = kBytesPerPixel;
    const std::size_t head = std::min(bpp, length);
    switch (filter) {
        case kSub:
            for (std::size_t i = 0; i < head; ++i) out[i] = row[i];
            for (std::size_t i = bpp; i < length; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
            break;
        case kUp:
            if (!prior) {
                std::copy_n(row, length, out);
                break;
            }
            for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(row[i] - prior[i]);
            break;
        case kAverage:
            for (std::size_t i = 0; i < head; ++i) {
                out[i] = static_cast<std::uint8_t>(row[i] - (prior ? prior[i] : 0) / 2);
            }
            if (!prior) {
                for (std::size_t i = bpp; i < length; ++i) {
                    out[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp] / 2);
                }
                break;
            }
            for (std::size_t i = bpp; i < length; ++i) {
                out[i] = static_cast<std::uint8_t>(row[i] - (row[i - bpp] + prior[i]) / 2);
            }
            break;
        case kPaeth:
            for (std::size_t i = 0; i < head; ++i) {
                out[i] = static_cast<std::uint8_t>(row[i] - paeth(0, prior ? prior[i] : 0, 0));
            }
            if (!prior) {
                for (std::size_t i = bpp; i < length; ++i) {
                    out[i] = static_cast<std::uint8_t>(row[i] - paeth(row[i - bpp], 0, 0));
                }
                break;
            }
            for (std::size_t i = bpp; i < length; ++i) {
                out[i] = static_cast<std::uint8_t>(row[i] - paeth(row[i - bpp], prior[i], prior[i - bpp]));
            }
            break;
        default: std::copy_n(row, length, out); break;
    }
}

std::uint64_t signed_sum(const std::uint8_t* bytes, std::size_t length) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum += static_cast<std::uint64_t>(std::abs(static_cast<std::int8_t>(bytes[i])));
    return sum;
}

// Deflates the filtered rows as they come, rather than from a copy of the
// whole filtered image: a screenshot is megabytes, and each fresh megabyte
// costs page faults. Input given in pieces without flushing deflates to the
// same bytes as the whole input given at once.
class RowDeflater {
public:
    explicit RowDeflater(std::size_t expected_input) {
        ok_ = deflateInit(&stream_, 6) == Z_OK;
        if (ok_) out_.resize(std::max<std::size_t>(deflateBound(&stream_, expected_input) / 8, 4096));
    }
    ~RowDeflater() {
        if (ok_) deflateEnd(&stream_);
    }
    RowDeflater(const RowDeflater&) = delete;
    RowDeflater& operator=(const RowDeflater&) = delete;

    bool add(const std::uint8_t* bytes, std::size_t length) { return run(bytes, length, Z_NO_FLUSH); }
    // The whole deflated stream, or nothing on an encoder error.
    std::optional<std::string> finish() {
        if (!run(nullptr, 0, Z_FINISH)) return std::nullopt;
        out_.resize(used_);
        return std::move(out_);
    }

private:
    bool run(const std::uint8_t* bytes, std::size_t length, int flush) {
        if (!ok_) return false;
        stream_.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(bytes));
        stream_.avail_in = static_cast<uInt>(length);
        for (;;) {
            if (used_ == out_.size()) out_.resize(out_.size() * 2);
            stream_.next_out = reinterpret_cast<Bytef*>(out_.data() + used_);
            stream_.avail_out = static_cast<uInt>(out_.size() - used_);
            const int status = deflate(&stream_, flush);
            used_ = out_.size() - stream_.avail_out;
            if (status == Z_STREAM_END) return true;
            if (status != Z_OK && status != Z_BUF_ERROR) return ok_ = false;
            if (flush == Z_NO_FLUSH && stream_.avail_in == 0) return true;
        }
    }

    z_stream stream_{};
    bool ok_ = false;
    std::string out_;
    std::size_t used_ = 0;
};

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

    // Adaptive filtering: Up, Sub, Average, Paeth in turn, the smallest sum
    // of absolute signed bytes wins (a later one on a tie), a sum of 0 stops
    // the search, and rows shorter than 32 bytes always take Up. Only the
    // row and the one before it are held, alpha made opaque.
    RowDeflater deflater((stride + 1) * height);
    std::vector<std::uint8_t> row(stride), prior_row(stride), candidate(stride), best(stride + 1);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* src = image.rgba.data() + ((static_cast<std::size_t>(y0 + y) * image.width + x0) * 4);
        std::copy_n(src, stride, row.data());
        for (std::size_t x = 3; x < stride; x += 4) row[x] = 255;
        const std::uint8_t* prior = y > 0 ? prior_row.data() : nullptr;
        // The filter's byte leads the row it filters.
        std::uint8_t* best_bytes = best.data() + 1;
        Filter chosen = kUp;
        filter_row(kUp, row.data(), prior, stride, best_bytes);
        if (stride >= 32) {
            std::uint64_t best_sum = signed_sum(best_bytes, stride);
            for (Filter filter : {kSub, kAverage, kPaeth}) {
                if (best_sum == 0) break;
                filter_row(filter, row.data(), prior, stride, candidate.data());
                std::uint64_t sum = signed_sum(candidate.data(), stride);
                if (sum <= best_sum) {
                    best_sum = sum;
                    chosen = filter;
                    std::copy_n(candidate.data(), stride, best_bytes);
                }
            }
        }
        best[0] = chosen;
        if (!deflater.add(best.data(), best.size())) return std::nullopt;
        row.swap(prior_row);
    }
    std::optional<std::string> compressed = deflater.finish();
    if (!compressed) return std::nullopt;

    EncodedPng png;
    png.width = width;
    png.height = height;
    png.bytes.reserve(8 + 25 + compressed->size() + 12 + 12);
    png.bytes = std::string("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32_be(header, width);
    put32_be(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5);
    put_chunk(png.bytes, "IHDR", header);
    put_chunk(png.bytes, "IDAT", *compressed);
    put_chunk(png.bytes, "IEND", "");
    return png;
}

}  // namespace skv
