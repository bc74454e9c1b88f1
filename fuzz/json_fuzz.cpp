// The JSON text reader every record, MCP line and companion envelope goes
// through.

#include "fuzz_input.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = skv::fuzz::as_text(data, size);
    auto value = skv::parse_json_text(text);
    if (!value) (void)value.error().text();
    // MCP lines read a lone surrogate escape as U+FFFD; every text a record
    // reads, a line reads the same.
    auto line = skv::parse_json_text(text, skv::LoneSurrogates::Replaced);
    if (!line) (void)line.error().text();
    if (value && (!line || !(*line == *value))) __builtin_trap();
    return 0;
}
