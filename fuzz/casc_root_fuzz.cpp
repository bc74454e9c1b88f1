// The decoded root manifest of a storage.

#include "fuzz_input.h"
#include "skv/casc/casc_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)skv::parse_root_manifest(skv::fuzz::as_bytes(data, size));
    return 0;
}
