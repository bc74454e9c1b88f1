#pragma once
// Single-precision numbers in JSON records: read from any JSON number (as
// the nearest 32-bit value) and written in the shortest digits that read
// back to the same 32-bit value, laid out like 64-bit numbers (0.7111111,
// 1.0, 1e+20).

#include <string>

#include "skv/core/json_record.h"

namespace skv {

// The text of a 32-bit number; NaN and the infinities give "null".
std::string format_json_float32(float value);

template <>
struct JsonKind<float> {
    static std::string expected() { return "f32"; }
    static JsonResult<float> read(JsonTextReader& reader);
    static JsonResult<float> read(const JsonValue& value);
    static void write(JsonWriter& writer, float value);
};

}  // namespace skv
