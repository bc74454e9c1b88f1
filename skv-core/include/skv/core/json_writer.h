#pragma once
// The pretty writer: two-space indentation, one member or element per line,
// "{}" and "[]" for empty containers, floating-point numbers always with a
// point or an exponent, and no line feed after the last closing bracket.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/json_value.h"

namespace skv {

// Appends the text as a JSON string: quotes around it, the quote, backslash
// and control characters escaped, every other byte as it is.
void append_json_string(std::string& out, std::string_view text);

class JsonWriter {
public:
    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    // A member's key; the member's value is written next.
    void key(std::string_view key);

    void write_null();
    void write_bool(bool value);
    void write_unsigned(std::uint64_t value);
    void write_signed(std::int64_t value);
    // NaN and the infinities are written as null.
    void write_float(double value);
    // A 32-bit float in the shortest digits that read back to the same 32-bit value.
    void write_float32(float value);
    void write_string(std::string_view value);
    // Object members in ascending byte order of their keys.
    void write_value(const JsonValue& value);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    struct Open {
        bool first = true;
        bool is_array = false;
    };
    void open(char bracket);
    void close(char bracket);
    void before_value();
    void newline_and_indent(std::size_t depth);
    void append_escaped(std::string_view value);

    std::string out_;
    std::vector<Open> open_;
    bool after_key_ = false;
};

// A finite 64-bit float in the shortest digits that read back to it, in
// plain notation for exponents -5 to 15 and exponent notation otherwise
// (1.0, 0.00001, 1e-6, 1e+16, -0.0).
std::string format_json_float(double value);
// The same layout for a finite 32-bit float: 268.0 for 268, 0.7111111 for 768/1080.
std::string format_json_float32(float value);

}  // namespace skv
