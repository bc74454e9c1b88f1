// The companion addon's saved globals in their JSON form, taken apart into
// envelopes.

#include "fuzz_input.h"
#include "skv/core/companion_envelope.h"
#include "skv/core/json_text_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = skv::parse_json_text(skv::fuzz::as_text(data, size));
    if (!value) return 0;
    const skv::CompanionImport import = skv::import_companion_envelope(*value, *value);
    skv::unsupported_envelope_types(import);
    return 0;
}
