#include "skv/app/agent_tools/json_to_lua.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include <fmt/format.h>

namespace skv {

namespace {

std::string lua_number(double number) {
    if (number == std::trunc(number) && std::fabs(number) < 1e15) {
        if (number == 0.0) return "0";
        return fmt::format("{}", static_cast<std::int64_t>(number));
    }
    const double magnitude = std::fabs(number);
    if (magnitude >= 1e16 || (magnitude < 1e-4 && magnitude != 0.0)) {
        // Shortest round-trip digits in exponent form, without a plus sign or
        // leading zeros in the exponent.
        char buffer[64];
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
            out += fmt::format("\\{:03}", byte);
        }
    }
    out.push_back('"');
    return out;
}

// A key that reads whole as a signed 64-bit integer.
std::optional<std::int64_t> integer_key(std::string_view key) {
    std::string_view digits = key;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > kMax + 1) return std::nullopt;
        return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                     : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMax) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace

Result<std::string, std::string> json_arg_to_lua(const JsonValue& value) {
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

Result<std::string, std::string> json_to_lua_source(const JsonValue& value) {
    if (value.is_array()) {
        std::string out = "{ ";
        bool first = true;
        for (const JsonValue& element : value.as_array()) {
            if (!first) out += ", ";
            out += SKV_TRY(json_to_lua_source(element));
            first = false;
        }
        return out + " }";
    }
    if (value.is_object()) {
        std::string out = "{ ";
        bool first = true;
        for (const JsonMember& member : value.as_object()) {
            if (!first) out += ", ";
            const std::optional<std::int64_t> number = integer_key(member.key);
            out += "[";
            out += number ? fmt::format("{}", *number) : lua_string(member.key);
            out += "] = ";
            out += SKV_TRY(json_to_lua_source(member.value));
            first = false;
        }
        return out + " }";
    }
    return json_arg_to_lua(value);
}

}  // namespace skv
