// The game-data cache's files.bin: its key, then the install's text files.

#include "fuzz_input.h"
#include "skv/casc/catalog_encoding.h"
#include "skv/casc/game_data_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    skv::CatalogReader reader(skv::fuzz::as_bytes(data, size));
    if (!skv::deserialize_cache_key(reader)) return 0;
    (void)skv::deserialize_cached_install_files(reader);
    return 0;
}
