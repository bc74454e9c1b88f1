// A BLTE container, with encrypted chunks refused and zero-filled.

#include "fuzz_input.h"
#include "skv/casc/blte.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const skv::ByteView bytes = skv::fuzz::as_bytes(data, size);
    (void)skv::decode_blte(bytes, false);
    (void)skv::decode_blte(bytes, true);
    return 0;
}
