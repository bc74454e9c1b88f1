#include "skv/core/json_text_reader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "skv/core/json_writer.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string JsonError::text() const {
    if (!has_position) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

void JsonTextReader::skip_whitespace() {
    while (pos_ < text_.size() && is_whitespace(text_[pos_])) ++pos_;
}

std::optional<char> JsonTextReader::peek_after_whitespace() {
    skip_whitespace();
    return peek();
}

JsonError JsonTextReader::error_at(std::string message, std::size_t byte_count) const {
    if (byte_count > text_.size()) byte_count = text_.size();
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < byte_count; ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return JsonError{std::move(message), true, line, byte_count - line_start};
}

JsonResult<std::uint32_t> JsonTextReader::parse_hex4() {
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        if (at_end()) return unexpected(error_eof("EOF while parsing a string"));
        int digit = hex_digit(text_[pos_]);
        if (digit < 0) return unexpected(error_here("invalid escape"));
        ++pos_;
        code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    return code;
}

JsonResult<std::uint32_t> JsonTextReader::pair_or_replacement(std::uint32_t code) {
    constexpr std::uint32_t kReplacement = 0xFFFD;
    if (code >= 0xDC00) return kReplacement;
    // A leading half pairs only with a \u escape of a trailing half right
    // after it; any other escape there is read as itself next.
    if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') return kReplacement;
    const std::size_t escape = pos_;
    pos_ += 2;
    const std::uint32_t low = SKV_TRY(parse_hex4());
    if (low < 0xDC00 || low > 0xDFFF) {
        pos_ = escape;
        return kReplacement;
    }
    return 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
}

JsonResult<std::string> JsonTextReader::parse_string() {
    std::string out;
    ++pos_;  // opening quote
    while (true) {
        // Copy the run of plain bytes in one go.
        std::size_t run = pos_;
        while (run < text_.size()) {
            auto c = static_cast<unsigned char>(text_[run]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++run;
        }
        out.append(text_.substr(pos_, run - pos_));
        pos_ = run;
        if (at_end()) return unexpected(error_eof("EOF while parsing a string"));
        char c = text_[pos_];
        if (c == '"') {
            ++pos_;
            return out;
        }
        if (c != '\\') return unexpected(error_here("control character (\\u0000-\\u001F) found while parsing a string"));
        ++pos_;
        if (at_end()) return unexpected(error_eof("EOF while parsing a string"));
        char escape = text_[pos_];
        switch (escape) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                ++pos_;
                std::uint32_t code = SKV_TRY(parse_hex4());
                if (lone_surrogates_ == LoneSurrogates::Replaced && code >= 0xD800 && code <= 0xDFFF) {
                    code = SKV_TRY(pair_or_replacement(code));
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    return unexpected(error_after("lone leading surrogate in hex escape"));
                }
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (at_end()) return unexpected(error_eof("EOF while parsing a string"));
                    if (text_[pos_] != '\\') return unexpected(error_here("unexpected end of hex escape"));
                    ++pos_;
                    if (at_end()) return unexpected(error_eof("EOF while parsing a string"));
                    if (text_[pos_] != 'u') return unexpected(error_here("unexpected end of hex escape"));
                    ++pos_;
                    std::uint32_t low = SKV_TRY(parse_hex4());
                    if (low < 0xDC00 || low > 0xDFFF) {
                        return unexpected(error_after("lone leading surrogate in hex escape"));
                    }
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                unicode::append_code_point(out, code);
                continue;  // parse_hex4 already moved past the digits
            }
            default: return unexpected(error_here("invalid escape"));
        }
        ++pos_;
    }
}

JsonResult<void> JsonTextReader::skip_string() {
    auto result = parse_string();
    if (!result) return unexpected(std::move(result).error());
    return {};
}

JsonResult<JsonNumber> JsonTextReader::scan_number(bool keep_value) {
    std::size_t start = pos_;
    bool negative = false;
    if (text_[pos_] == '-') {
        negative = true;
        ++pos_;
        if (at_end()) return unexpected(error_eof("EOF while parsing a value"));
        if (!is_digit(text_[pos_])) return unexpected(error_here("invalid number"));
    }
    std::uint64_t magnitude = 0;
    bool overflow = false;
    if (text_[pos_] == '0') {
        ++pos_;
        if (!at_end() && is_digit(text_[pos_])) return unexpected(error_here("invalid number"));
    } else {
        while (!at_end() && is_digit(text_[pos_])) {
            auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
            if (magnitude > (UINT64_MAX - digit) / 10) overflow = true;
            else magnitude = magnitude * 10 + digit;
            ++pos_;
        }
    }
    bool is_float = overflow;
    if (!at_end() && text_[pos_] == '.') {
        is_float = true;
        ++pos_;
        if (at_end()) return unexpected(error_eof("EOF while parsing a value"));
        if (!is_digit(text_[pos_])) return unexpected(error_here("invalid number"));
        while (!at_end() && is_digit(text_[pos_])) ++pos_;
    }
    if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        is_float = true;
        ++pos_;
        if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (at_end()) return unexpected(error_eof("EOF while parsing a value"));
        if (!is_digit(text_[pos_])) return unexpected(error_here("invalid number"));
        while (!at_end() && is_digit(text_[pos_])) ++pos_;
    }
    if (!keep_value) return JsonNumber{0.0};
    if (!is_float) {
        if (!negative) return JsonNumber{magnitude};
        if (magnitude == 0) return JsonNumber{-0.0};  // "-0" is floating point
        if (magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
            return JsonNumber{static_cast<std::int64_t>(0 - magnitude)};
        }
    }
    std::string literal(text_.substr(start, pos_ - start));
    errno = 0;
    double value = std::strtod(literal.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value)) return unexpected(error_after("number out of range"));
    return JsonNumber{value};
}

JsonResult<JsonNumber> JsonTextReader::parse_number() { return scan_number(true); }

JsonResult<void> JsonTextReader::skip_number() {
    auto result = scan_number(false);
    if (!result) return unexpected(std::move(result).error());
    return {};
}

JsonResult<void> JsonTextReader::parse_ident(std::string_view word) {
    for (char expected : word) {
        if (at_end()) return unexpected(error_eof("EOF while parsing a value"));
        if (text_[pos_] != expected) return unexpected(error_here("expected ident"));
        ++pos_;
    }
    return {};
}

JsonResult<void> JsonTextReader::enter_container() {
    if (budget_ <= 1) return unexpected(error_here("recursion limit exceeded"));
    --budget_;
    return {};
}

JsonResult<bool> JsonTextReader::next_array_element(bool first) {
    std::optional<char> c = peek_after_whitespace();
    if (!c) return unexpected(error_eof("EOF while parsing a list"));
    if (*c == ']') return false;
    if (!first) {
        if (*c != ',') return unexpected(error_here("expected `,` or `]`"));
        ++pos_;
        c = peek_after_whitespace();
        if (!c) return unexpected(error_eof("EOF while parsing a value"));
        if (*c == ']') return unexpected(error_here("trailing comma"));
    }
    return true;
}

JsonResult<bool> JsonTextReader::next_object_member(bool first) {
    std::optional<char> c = peek_after_whitespace();
    if (!c) return unexpected(error_eof("EOF while parsing an object"));
    if (*c == '}') return false;
    if (!first) {
        if (*c != ',') return unexpected(error_here("expected `,` or `}`"));
        ++pos_;
        c = peek_after_whitespace();
        if (!c) return unexpected(error_eof("EOF while parsing a value"));
        if (*c == '}') return unexpected(error_here("trailing comma"));
    }
    if (*c != '"') return unexpected(error_here("key must be a string"));
    return true;
}

JsonResult<void> JsonTextReader::expect_colon() {
    std::optional<char> c = peek_after_whitespace();
    if (!c) return unexpected(error_eof("EOF while parsing an object"));
    if (*c != ':') return unexpected(error_here("expected `:`"));
    ++pos_;
    return {};
}

JsonResult<JsonValue> JsonTextReader::read_value() {
    std::optional<char> c = peek_after_whitespace();
    if (!c) return unexpected(error_eof("EOF while parsing a value"));
    switch (*c) {
        case 'n': SKV_TRY(parse_ident("null")); return JsonValue();
        case 't': SKV_TRY(parse_ident("true")); return JsonValue(true);
        case 'f': SKV_TRY(parse_ident("false")); return JsonValue(false);
        case '"': return JsonValue(SKV_TRY(parse_string()));
        case '[': {
            SKV_TRY(enter_container());
            ++pos_;
            JsonArray array;
            for (bool first = true; SKV_TRY(next_array_element(first)); first = false) {
                array.push_back(SKV_TRY(read_value()));
            }
            ++pos_;
            leave_container();
            return JsonValue(std::move(array));
        }
        case '{': {
            SKV_TRY(enter_container());
            ++pos_;
            std::vector<JsonMember> members;
            for (bool first = true; SKV_TRY(next_object_member(first)); first = false) {
                std::string key = SKV_TRY(parse_string());
                SKV_TRY(expect_colon());
                JsonValue value = SKV_TRY(read_value());
                members.push_back(JsonMember{std::move(key), std::move(value)});
            }
            ++pos_;
            leave_container();
            return JsonValue(JsonObject::from_members(std::move(members)));
        }
        default:
            if (*c == '-' || is_digit(*c)) {
                JsonNumber number = SKV_TRY(parse_number());
                return std::visit([](auto n) { return JsonValue(n); }, number);
            }
            return unexpected(error_here("expected value"));
    }
}

JsonResult<void> JsonTextReader::skip_value() {
    // The open containers of the skipped value, innermost last.
    std::vector<char> open;
    while (true) {
        // A value begins here.
        std::optional<char> c = peek_after_whitespace();
        if (!c) return unexpected(error_eof("EOF while parsing a value"));
        switch (*c) {
            case 'n': SKV_TRY(parse_ident("null")); break;
            case 't': SKV_TRY(parse_ident("true")); break;
            case 'f': SKV_TRY(parse_ident("false")); break;
            case '"': SKV_TRY(skip_string()); break;
            case '[': {
                ++pos_;
                std::optional<char> next = peek_after_whitespace();
                if (!next) return unexpected(error_eof("EOF while parsing a list"));
                if (*next == ']') {
                    ++pos_;
                    break;
                }
                open.push_back('[');
                continue;
            }
            case '{': {
                ++pos_;
                std::optional<char> next = peek_after_whitespace();
                if (!next) return unexpected(error_eof("EOF while parsing an object"));
                if (*next == '}') {
                    ++pos_;
                    break;
                }
                if (*next != '"') return unexpected(error_here("key must be a string"));
                SKV_TRY(skip_string());
                SKV_TRY(expect_colon());
                open.push_back('{');
                continue;
            }
            default:
                if (*c == '-' || is_digit(*c)) {
                    SKV_TRY(skip_number());
                    break;
                }
                return unexpected(error_here("expected value"));
        }
        // A value ended: close what ends with it, or move to the next element.
        while (true) {
            if (open.empty()) return {};
            if (open.back() == '[') {
                bool more = SKV_TRY(next_array_element(false));
                if (more) break;
            } else {
                bool more = SKV_TRY(next_object_member(false));
                if (more) {
                    SKV_TRY(skip_string());
                    SKV_TRY(expect_colon());
                    break;
                }
            }
            ++pos_;  // the closing bracket
            open.pop_back();
        }
    }
}

JsonError JsonTextReader::invalid_type_here(std::string_view expected) {
    std::optional<char> c = peek_after_whitespace();
    if (!c) return error_eof("EOF while parsing a value");
    std::string found;
    switch (*c) {
        // An array or object is described without being entered.
        case '[': return error_after(json_invalid_type("sequence", expected).message);
        case '{': return error_after(json_invalid_type("map", expected).message);
        case 'n': {
            auto r = parse_ident("null");
            if (!r) return std::move(r).error();
            found = "null";
            break;
        }
        case 't':
        case 'f': {
            bool value = *c == 't';
            auto r = parse_ident(value ? "true" : "false");
            if (!r) return std::move(r).error();
            found = json_found_text(JsonValue(value));
            break;
        }
        case '"': {
            auto r = parse_string();
            if (!r) return std::move(r).error();
            found = json_found_string(*r);
            break;
        }
        default: {
            if (*c != '-' && !is_digit(*c)) return error_here("expected value");
            auto r = parse_number();
            if (!r) return std::move(r).error();
            found = std::visit([](auto n) { return json_found_text(JsonValue(n)); }, *r);
        }
    }
    JsonError error = json_invalid_type(found, expected);
    return error_after(std::move(error.message));
}

JsonResult<void> JsonTextReader::expect_end() {
    skip_whitespace();
    if (!at_end()) return unexpected(error_here("trailing characters"));
    return {};
}

std::string json_found_integer(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string json_found_unsigned(std::uint64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string json_found_float(double value) {
    std::string digits;
    if (std::isnan(value)) digits = "NaN";
    else if (std::isinf(value)) digits = value < 0 ? "-inf" : "inf";
    else digits = format_json_float(value);
    return "floating point `" + digits + "`";
}

std::string json_found_string(std::string_view value) {
    std::string out = "string \"";
    for (char ch : value) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\t': out.append("\\t"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case 0: out.append("\\0"); break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buffer[12];
                    std::snprintf(buffer, sizeof buffer, "\\u{%x}", c);
                    out.append(buffer);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
    return out;
}

std::string json_found_text(const JsonValue& value) {
    switch (value.kind()) {
        case JsonValue::Kind::Null: return "null";
        case JsonValue::Kind::Bool: return value.as_bool() ? "boolean `true`" : "boolean `false`";
        case JsonValue::Kind::Unsigned: return json_found_unsigned(value.as_unsigned());
        case JsonValue::Kind::Signed: return json_found_integer(value.as_signed());
        case JsonValue::Kind::Float: return json_found_float(value.as_float());
        case JsonValue::Kind::String: return json_found_string(value.as_string());
        case JsonValue::Kind::Array: return "sequence";
        case JsonValue::Kind::Object: return "map";
    }
    return "null";
}

JsonError json_invalid_type(std::string_view found, std::string_view expected) {
    return JsonError{"invalid type: " + std::string(found) + ", expected " + std::string(expected)};
}

JsonError json_invalid_value(std::string_view found, std::string_view expected) {
    return JsonError{"invalid value: " + std::string(found) + ", expected " + std::string(expected)};
}

JsonResult<JsonValue> parse_json_text(std::string_view text, LoneSurrogates lone_surrogates) {
    JsonTextReader reader(text, lone_surrogates);
    JsonValue value = SKV_TRY(reader.read_value());
    SKV_TRY(reader.expect_end());
    return value;
}

}  // namespace skv
