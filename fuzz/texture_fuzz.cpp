// A BLP or TGA texture file.

#include "fuzz_input.h"
#include "skv/casc/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)skv::decode_texture(skv::fuzz::as_bytes(data, size));
    return 0;
}
