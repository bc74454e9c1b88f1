// An Edit Mode layout share string as a player pastes it.

#include "fuzz_input.h"
#include "skv/core/edit_mode_share_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)skv::decode_edit_mode_share_string(skv::fuzz::as_text(data, size));
    return 0;
}
