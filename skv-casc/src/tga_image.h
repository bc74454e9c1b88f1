#pragma once
// A decoder of the published TGA format: colour-mapped, true-colour and
// grey images, plain or run-length encoded, in any of the four origins.

#include <cstdint>
#include <string>

#include "skv/casc/bytes.h"
#include "skv/core/result.h"

namespace skv {

struct TgaImage {
    Bytes rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The header alone: the image's size, or the decoder's error text.
Result<TgaImage, std::string> read_tga_size(ByteView bytes);

// The whole image as RGBA rows from the top, or the decoder's error text.
Result<TgaImage, std::string> decode_tga(ByteView bytes);

}  // namespace skv
