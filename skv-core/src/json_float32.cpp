#include "skv/core/json_float32.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace skv {

namespace {

// A 64-bit value beyond the 32-bit range becomes an infinity of its sign
// (the conversion itself would be undefined).
float narrow(double value) {
    if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// The 64-bit value of the shortest digits that read back to the 32-bit one.
// Those digits are at most nine, so the 64-bit writer gives back exactly
// them: 768/1080 in single precision is written 0.7111111, not
// 0.7111111283302307.
double widen_shortest(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char buffer[32];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    double wide = 0.0;
    std::from_chars(buffer, written.ptr, wide, std::chars_format::scientific);
    return wide;
}

}  // namespace

std::string format_json_float32(float value) {
    if (!std::isfinite(value)) return "null";
    return format_json_float(widen_shortest(value));
}

JsonResult<float> JsonKind<float>::read(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (*c != '-' && (*c < '0' || *c > '9')) return unexpected(reader.invalid_type_here(expected()));
    JsonNumber number = SKV_TRY(reader.parse_number());
    return narrow(std::visit([](auto n) { return static_cast<double>(n); }, number));
}

JsonResult<float> JsonKind<float>::read(const JsonValue& value) {
    if (!value.is_number()) return unexpected(json_invalid_type(json_found_text(value), expected()));
    return narrow(value.as_number());
}

void JsonKind<float>::write(JsonWriter& writer, float value) { writer.write_float(widen_shortest(value)); }

}  // namespace skv
