// A WoWDBDefs definition file.

#include "fuzz_input.h"
#include "skv/casc/dbd_definition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)skv::parse_dbd_definition(skv::fuzz::as_text(data, size));
    // Rejected text also returns 0; -1 would make libFuzzer leave it out of the corpus.
    return 0;
}
