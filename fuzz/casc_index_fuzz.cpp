// A local storage's .idx file.

#include <vector>

#include "fuzz_input.h"
#include "skv/casc/casc_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh vector for each input keeps entries of one run from reaching the next.
    std::vector<skv::IndexEntry> entries;
    (void)skv::parse_index_file(skv::fuzz::as_bytes(data, size), entries);
    return 0;
}
