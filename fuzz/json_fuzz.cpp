// The JSON text reader every record, MCP line and companion envelope goes
// through.

#include "fuzz_input.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = skv::parse_json_text(skv::fuzz::as_text(data, size));
    if (!value) (void)value.error().text();
    return 0;
}
