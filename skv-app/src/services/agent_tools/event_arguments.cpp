/*
 * Turns an event's JSON payload into Lua source text, its arguments joined by commas, and keeps
 * the values beside that text. event_arguments walks the payload in order and has
 * event_argument_text render each element, numbers through lua_number and strings through
 * lua_string. The first array, object or non-finite number ends the walk with an error, and no
 * partial result comes back.
 */
#include "skv/app/agent_tools/event_arguments.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

namespace skv {

namespace {

std::string lua_number(double number) {
    // Whole numbers under 1e15 print as plain integers, so 5.0 gives 5; the size check also keeps
    // the cast within the range of int64.
    if (number == std::trunc(number) && std::fabs(number) < 1e15) {
        if (number == 0.0) return "0";
        return fmt::format("{}", static_cast<std::int64_t>(number));
    }
    const double magnitude = std::fabs(number);
    if (magnitude >= 1e16 || (magnitude < 1e-4 && magnitude != 0.0)) {
        // Shortest round-trip digits in exponent form, without a plus sign or
        // leading zeros in the exponent.
        char buffer[64];
        // 0.00001 is written as 1e-05 and leaves as 1e-5; 1.5e300 is written as 1.5e+300 and
        // leaves as 1.5e300.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
        const std::string text(buffer, result.ptr);
        const std::size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 1);
        bool negative = false;
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
            negative = exponent[0] == '-';
            exponent.erase(0, 1);
        }
        while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
        return mantissa + "e" + (negative ? "-" : "") + exponent;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // Whole numbers from 1e15 up to 1e16 arrive here without a point, so 1e15 becomes
    // 1000000000000000.0.
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string lua_string(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == '"' || byte == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (byte >= 0x20 && byte <= 0x7E) {
            out.push_back(ch);
        } else {
            // The escape is decimal and padded to three digits, because Lua reads up to three: a
            // newline before the digit 1 gives \0101, while an unpadded \101 would be the letter
            // A.
            out += fmt::format("\\{:03}", byte);
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace

Result<std::string, std::string> event_argument_text(const JsonValue& value) {
    switch (value.kind()) {
        case JsonValue::Kind::Null: return std::string("nil");
        case JsonValue::Kind::Bool: return std::string(value.as_bool() ? "true" : "false");
        case JsonValue::Kind::Unsigned:
        case JsonValue::Kind::Signed:
        case JsonValue::Kind::Float: {
            const double number = value.as_number();
            if (!std::isfinite(number)) return unexpected(std::string("a number Lua can't hold"));
            return lua_number(number);
        }
        case JsonValue::Kind::String: return lua_string(value.as_string());
        case JsonValue::Kind::Array:
        case JsonValue::Kind::Object: break;
    }
    return unexpected(std::string("an event's payload holds strings, numbers, booleans, or nulls"));
}

Result<EventArguments, std::string> event_arguments(const JsonArray& payload) {
    EventArguments arguments;
    for (const JsonValue& element : payload) {
        // Even an empty string renders as two quotes, so the text is empty only before the first
        // element.
        if (!arguments.text.empty()) arguments.text += ", ";
        arguments.text += SKV_TRY(event_argument_text(element));
        // A float zero, minus zero included, is stored as the integer 0, to agree with the 0 that
        // lua_number writes.
        const bool zero = element.kind() == JsonValue::Kind::Float && element.as_number() == 0.0;
        arguments.values.push_back(zero ? JsonValue(0) : element);
    }
    return arguments;
}

}  // namespace skv
