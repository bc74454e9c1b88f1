// A .toc text as an addon folder holds it, read for either game.

#include "fuzz_input.h"
#include "skv/addon_loader/toc_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = skv::fuzz::as_text(data, size);
    for (skv::GameType game : {skv::GameType::Mainline, skv::GameType::Forever}) {
        const skv::AddonToc toc = skv::parse_toc(text, "Fuzz", "Interface/AddOns/Fuzz/Fuzz.toc",
                                                 "Interface/AddOns/Fuzz", game);
        skv::invalid_interface_entries(toc);
    }
    return 0;
}
