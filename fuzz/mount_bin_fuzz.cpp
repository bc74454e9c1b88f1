// The game-data cache's mount.bin: its key, then the API documentation and
// the game catalog.

#include "fuzz_input.h"
#include "skv/casc/catalog_encoding.h"
#include "skv/casc/game_data_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    skv::CatalogReader reader(skv::fuzz::as_bytes(data, size));
    if (!skv::deserialize_cache_key(reader)) return 0;
    if (!skv::deserialize_api_documentation_load(reader)) return 0;
    (void)skv::deserialize_db2_game_catalog(reader);
    return 0;
}
