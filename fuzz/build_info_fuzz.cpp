// An install's .build.info table.

#include "fuzz_input.h"
#include "skv/casc/install_discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The text is a view of libFuzzer's buffer with no terminating NUL, so readers must stop at
    // its size.
    const std::string_view text = skv::fuzz::as_text(data, size);
    (void)skv::active_build_info_row(text);
    (void)skv::build_info_row(text, "wow");
    return 0;
}
