/*
 * Writes a JsonValue as JSON text with no spaces or line breaks between its parts, and reads such
 * a line back. append_value walks the value recursively and appends to the one string that
 * compact_json_text owns, so arrays and objects need no strings of their own. An object whose
 * member a holds the array of 1 and null becomes {"a":[1,null]}.
 */
#include "skv/app/common/json_line.h"

#include <cmath>

#include "skv/core/json_writer.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

void append_string(std::string& out, std::string_view raw) {
    // Every line on the wire is UTF-8, whatever a tool's answer held.
    if (unicode::is_valid_utf8(raw)) {
        append_json_string(out, raw);
    } else {
        append_json_string(out, unicode::utf8_lossy(raw));
    }
}

void append_value(std::string& out, const JsonValue& value) {
    switch (value.kind()) {
        case JsonValue::Kind::Null: out += "null"; break;
        case JsonValue::Kind::Bool: out += value.as_bool() ? "true" : "false"; break;
        case JsonValue::Kind::Unsigned: out += std::to_string(value.as_unsigned()); break;
        case JsonValue::Kind::Signed: out += std::to_string(value.as_signed()); break;
        case JsonValue::Kind::Float: {
            const double number = value.as_float();
            // JSON has no way to write NaN or infinity, so they become null.
            out += std::isfinite(number) ? format_json_float(number) : "null";
            break;
        }
        case JsonValue::Kind::String: append_string(out, value.as_string()); break;
        case JsonValue::Kind::Array: {
            out.push_back('[');
            bool first = true;
            for (const JsonValue& element : value.as_array()) {
                if (!first) out.push_back(',');
                append_value(out, element);
                first = false;
            }
            out.push_back(']');
            break;
        }
        case JsonValue::Kind::Object: {
            out.push_back('{');
            bool first = true;
            for (const JsonMember& member : value.as_object()) {
                if (!first) out.push_back(',');
                // Keys go the same way as string values, so a key with broken UTF-8 is repaired
                // too.
                append_string(out, member.key);
                out.push_back(':');
                append_value(out, member.value);
                first = false;
            }
            out.push_back('}');
            break;
        }
    }
}

}  // namespace

std::string compact_json_text(const JsonValue& value) {
    std::string out;
    append_value(out, value);
    return out;
}

JsonResult<JsonValue> parse_json_line(std::string_view line) {
    // A lone surrogate escape is replaced instead of making the whole line fail.
    return parse_json_text(line, LoneSurrogates::Replaced);
}

}  // namespace skv
