// An addon's .pkgmeta package settings.

#include "fuzz_input.h"
#include "skv/app/package/pkgmeta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)skv::read_pkgmeta(skv::fuzz::as_text(data, size));
    return 0;
}
