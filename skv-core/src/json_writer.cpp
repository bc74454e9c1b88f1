#include "skv/core/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace skv {

void JsonWriter::open(char bracket) {
    before_value();
    out_.push_back(bracket);
    open_.push_back(Open{true, bracket == '['});
}

void JsonWriter::close(char bracket) {
    bool had_content = !open_.back().first;
    open_.pop_back();
    if (had_content) newline_and_indent(open_.size());
    out_.push_back(bracket);
}

void JsonWriter::newline_and_indent(std::size_t depth) {
    out_.push_back('\n');
    out_.append(depth * 2, ' ');
}

void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (open_.empty()) return;
    Open& top = open_.back();
    if (!top.first) out_.push_back(',');
    top.first = false;
    newline_and_indent(open_.size());
}

void JsonWriter::key(std::string_view key) {
    Open& top = open_.back();
    if (!top.first) out_.push_back(',');
    top.first = false;
    newline_and_indent(open_.size());
    append_escaped(key);
    out_.append(": ");
    after_key_ = true;
}

void JsonWriter::write_null() {
    before_value();
    out_.append("null");
}

void JsonWriter::write_bool(bool value) {
    before_value();
    out_.append(value ? "true" : "false");
}

void JsonWriter::write_unsigned(std::uint64_t value) {
    before_value();
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
}

void JsonWriter::write_signed(std::int64_t value) {
    before_value();
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
}

void JsonWriter::write_float(double value) {
    if (!std::isfinite(value)) {
        write_null();
        return;
    }
    before_value();
    out_.append(format_json_float(value));
}

void JsonWriter::write_string(std::string_view value) {
    before_value();
    append_escaped(value);
}

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\b': out.append("\\b"); break;
            case '\t': out.append("\\t"); break;
            case '\n': out.append("\\n"); break;
            case '\f': out.append("\\f"); break;
            case '\r': out.append("\\r"); break;
            default:
                if (c < 0x20) {
                    out.append("\\u00");
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

void JsonWriter::append_escaped(std::string_view value) { append_json_string(out_, value); }

void JsonWriter::write_value(const JsonValue& value) {
    switch (value.kind()) {
        case JsonValue::Kind::Null: write_null(); break;
        case JsonValue::Kind::Bool: write_bool(value.as_bool()); break;
        case JsonValue::Kind::Unsigned: write_unsigned(value.as_unsigned()); break;
        case JsonValue::Kind::Signed: write_signed(value.as_signed()); break;
        case JsonValue::Kind::Float: write_float(value.as_float()); break;
        case JsonValue::Kind::String: write_string(value.as_string()); break;
        case JsonValue::Kind::Array:
            begin_array();
            for (const JsonValue& element : value.as_array()) write_value(element);
            end_array();
            break;
        case JsonValue::Kind::Object:
            begin_object();
            for (const JsonMember& member : value.as_object()) {
                key(member.key);
                write_value(member.value);
            }
            end_object();
            break;
    }
}

namespace {

// Lays out shortest round-trip digits given in scientific form (d[.ddd]e[+-]XX).
std::string layout_float_digits(std::string_view sci, bool negative) {
    std::string out;
    if (negative) out.push_back('-');
    std::size_t e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos)) {
        if (c != '.') digits.push_back(c);
    }
    int exponent = 0;
    std::from_chars(sci.data() + e_pos + (sci[e_pos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);

    if (exponent >= -5 && exponent <= 15) {
        if (exponent < 0) {
            out.append("0.");
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out.append(digits);
        } else if (digits.size() <= static_cast<std::size_t>(exponent) + 1) {
            out.append(digits);
            out.append(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
            out.append(".0");
        } else {
            out.append(digits, 0, static_cast<std::size_t>(exponent) + 1);
            out.push_back('.');
            out.append(digits, static_cast<std::size_t>(exponent) + 1);
        }
        return out;
    }
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back('.');
        out.append(digits, 1);
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    out.append(std::to_string(exponent < 0 ? -exponent : exponent));
    return out;
}

}  // namespace

std::string format_json_float(double value) {
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";
    char buffer[40];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    return layout_float_digits(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), value < 0);
}

std::string format_json_float32(float value) {
    if (value == 0.0f) return std::signbit(value) ? "-0.0" : "0.0";
    char buffer[40];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    return layout_float_digits(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), value < 0);
}

void JsonWriter::write_float32(float value) {
    if (!std::isfinite(value)) {
        write_null();
        return;
    }
    before_value();
    out_.append(format_json_float32(value));
}

}  // namespace skv
