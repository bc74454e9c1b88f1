#include "skv/core/json_record.h"

#include <cmath>
#include <limits>

namespace skv {

namespace {

bool starts_number(char c) { return c == '-' || (c >= '0' && c <= '9'); }

}  // namespace

JsonResult<std::string> JsonKind<std::string>::read(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (*c != '"') return unexpected(reader.invalid_type_here(expected()));
    return reader.parse_string();
}

JsonResult<std::string> JsonKind<std::string>::read(const JsonValue& value) {
    if (!value.is_string()) return unexpected(json_invalid_type(json_found_text(value), expected()));
    return value.as_string();
}

JsonResult<bool> JsonKind<bool>::read(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (*c == 't') {
        SKV_TRY(reader.parse_ident("true"));
        return true;
    }
    if (*c == 'f') {
        SKV_TRY(reader.parse_ident("false"));
        return false;
    }
    return unexpected(reader.invalid_type_here(expected()));
}

JsonResult<bool> JsonKind<bool>::read(const JsonValue& value) {
    if (!value.is_bool()) return unexpected(json_invalid_type(json_found_text(value), expected()));
    return value.as_bool();
}

JsonResult<double> JsonKind<double>::read(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (!starts_number(*c)) return unexpected(reader.invalid_type_here(expected()));
    JsonNumber number = SKV_TRY(reader.parse_number());
    return std::visit([](auto n) { return static_cast<double>(n); }, number);
}

JsonResult<double> JsonKind<double>::read(const JsonValue& value) {
    if (!value.is_number()) return unexpected(json_invalid_type(json_found_text(value), expected()));
    return value.as_number();
}

namespace {

float round_to_float(double value) {
    // Rounding to nearest: from the midpoint between the largest float and
    // 2^128 on, the value is out of range and becomes an infinity.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (value >= kOverflow) return std::numeric_limits<float>::infinity();
    if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace

JsonResult<float> JsonKind<float>::read(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (!starts_number(*c)) return unexpected(reader.invalid_type_here(expected()));
    JsonNumber number = SKV_TRY(reader.parse_number());
    return round_to_float(std::visit([](auto n) { return static_cast<double>(n); }, number));
}

JsonResult<float> JsonKind<float>::read(const JsonValue& value) {
    if (!value.is_number()) return unexpected(json_invalid_type(json_found_text(value), expected()));
    return round_to_float(value.as_number());
}

namespace json_detail {

namespace {

// The number that begins here, or the type error for what else is there.
JsonResult<JsonNumber> read_number_for(JsonTextReader& reader, std::string_view name) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (!starts_number(*c)) return unexpected(reader.invalid_type_here(name));
    return reader.parse_number();
}

template <class Fail>
JsonResult<std::int64_t> signed_in_range(const JsonNumber& number, std::int64_t min, std::int64_t max,
                                         std::string_view name, Fail&& fail) {
    if (const auto* u = std::get_if<std::uint64_t>(&number)) {
        if (*u > static_cast<std::uint64_t>(max)) return unexpected(fail(json_invalid_value(json_found_unsigned(*u), name)));
        return static_cast<std::int64_t>(*u);
    }
    if (const auto* i = std::get_if<std::int64_t>(&number)) {
        if (*i < min || *i > max) return unexpected(fail(json_invalid_value(json_found_integer(*i), name)));
        return *i;
    }
    return unexpected(fail(json_invalid_type(json_found_float(std::get<double>(number)), name)));
}

template <class Fail>
JsonResult<std::uint64_t> unsigned_in_range(const JsonNumber& number, std::uint64_t max, std::string_view name,
                                            Fail&& fail) {
    if (const auto* u = std::get_if<std::uint64_t>(&number)) {
        if (*u > max) return unexpected(fail(json_invalid_value(json_found_unsigned(*u), name)));
        return *u;
    }
    if (const auto* i = std::get_if<std::int64_t>(&number)) {
        return unexpected(fail(json_invalid_value(json_found_integer(*i), name)));
    }
    return unexpected(fail(json_invalid_type(json_found_float(std::get<double>(number)), name)));
}

std::optional<JsonNumber> number_of(const JsonValue& value) {
    switch (value.kind()) {
        case JsonValue::Kind::Unsigned: return JsonNumber{value.as_unsigned()};
        case JsonValue::Kind::Signed: return JsonNumber{value.as_signed()};
        case JsonValue::Kind::Float: return JsonNumber{value.as_float()};
        default: return std::nullopt;
    }
}

}  // namespace

JsonResult<std::int64_t> read_signed(JsonTextReader& reader, std::int64_t min, std::int64_t max,
                                     std::string_view name) {
    JsonNumber number = SKV_TRY(read_number_for(reader, name));
    return signed_in_range(number, min, max, name,
                           [&](JsonError e) { return reader.error_after(std::move(e.message)); });
}

JsonResult<std::int64_t> read_signed(const JsonValue& value, std::int64_t min, std::int64_t max,
                                     std::string_view name) {
    auto number = number_of(value);
    if (!number) return unexpected(json_invalid_type(json_found_text(value), name));
    return signed_in_range(*number, min, max, name, [](JsonError e) { return e; });
}

JsonResult<std::uint64_t> read_unsigned(JsonTextReader& reader, std::uint64_t max, std::string_view name) {
    JsonNumber number = SKV_TRY(read_number_for(reader, name));
    return unsigned_in_range(number, max, name, [&](JsonError e) { return reader.error_after(std::move(e.message)); });
}

JsonResult<std::uint64_t> read_unsigned(const JsonValue& value, std::uint64_t max, std::string_view name) {
    auto number = number_of(value);
    if (!number) return unexpected(json_invalid_type(json_found_text(value), name));
    return unsigned_in_range(*number, max, name, [](JsonError e) { return e; });
}

JsonResult<bool> take_null(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c || *c != 'n') return false;
    SKV_TRY(reader.parse_ident("null"));
    return true;
}

JsonError invalid_length(std::size_t position, std::string_view record, std::size_t fields) {
    return JsonError{"invalid length " + std::to_string(position) + ", expected struct " + std::string(record) +
                     " with " + std::to_string(fields) + " elements"};
}

JsonError missing_field(std::string_view key) { return JsonError{"missing field `" + std::string(key) + "`"}; }

JsonError duplicate_field(std::string_view key) { return JsonError{"duplicate field `" + std::string(key) + "`"}; }

JsonError unknown_variant(std::string_view found, const std::vector<std::string_view>& names) {
    std::string message = "unknown variant `" + std::string(found) + "`, expected ";
    if (names.empty()) return JsonError{message + "no variants"};
    if (names.size() == 1) return JsonError{message + "`" + std::string(names[0]) + "`"};
    if (names.size() == 2) {
        return JsonError{message + "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`"};
    }
    message += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) message += ", ";
        message += "`" + std::string(names[i]) + "`";
    }
    return JsonError{message};
}

JsonResult<std::string> open_variant_object(JsonTextReader& reader) {
    SKV_TRY(reader.enter_container());
    reader.advance();
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    if (*c != '"') return unexpected(reader.invalid_type_here("variant identifier"));
    return reader.parse_string();
}

JsonResult<void> close_variant_object(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing an object"));
    if (*c != '}') return unexpected(reader.error_after("expected value"));
    reader.advance();
    reader.leave_container();
    return {};
}

}  // namespace json_detail

}  // namespace skv
