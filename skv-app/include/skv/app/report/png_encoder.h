#pragma once
// Crops a captured window image and encodes the crop as an RGBA PNG.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skv {

struct CapturedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // row by row, 4 bytes a pixel
};

struct CropRect {
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

struct EncodedPng {
    std::string bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Nothing for an empty crop or an encoder error. Alpha is always 255.
std::optional<EncodedPng> encode_png(const CapturedImage& image, const CropRect& crop);

}  // namespace skv
