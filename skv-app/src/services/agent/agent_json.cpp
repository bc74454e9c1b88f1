/*
 * Helpers for reading and building the JSON that is exchanged with agents. at walks a value along
 * a slash-separated path, and the typed readers rest on it, turning a missing member or a wrong
 * type into a fallback, false or nothing. Pointers from at lead into the value passed in, so that
 * value must outlive them.
 */
#include "agent/agent_json.h"

#include <cstdio>

#include "skv/app/common/json_line.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_writer.h"
#include "skv/core/unicode_text.h"

namespace skv::agent_json {

std::string compact(const JsonValue& value) { return compact_json_text(value); }

std::string pretty(const JsonValue& value) {
    JsonWriter writer;
    writer.write_value(value);
    return writer.take();
}

// Blank lines and malformed ones both give nothing, so the caller can't tell them apart.
std::optional<JsonValue> parse_line(std::string_view line) {
    const std::string_view trimmed = unicode::trim(line);
    if (trimmed.empty()) return std::nullopt;
    auto parsed = parse_json_line(trimmed);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

// /content/0/text means member content, element 0, member text. Digits index arrays only; in an
// object 0 is a key. An empty pointer gives the value itself.
const JsonValue* at(const JsonValue& value, std::string_view pointer) {
    const JsonValue* current = &value;
    while (!pointer.empty()) {
        if (pointer.front() != '/') return nullptr;
        pointer.remove_prefix(1);
        const std::size_t end = pointer.find('/');
        const std::string_view step = pointer.substr(0, end);
        pointer = end == std::string_view::npos ? std::string_view{} : pointer.substr(end);
        if (current->is_object()) {
            current = current->as_object().find(step);
        } else if (current->is_array()) {
            std::size_t index = 0;
            if (step.empty()) return nullptr;
            for (const char c : step) {
                if (c < '0' || c > '9') return nullptr;
                index = index * 10 + static_cast<std::size_t>(c - '0');
            }
            current = index < current->as_array().size() ? &current->as_array()[index] : nullptr;
        } else {
            return nullptr;
        }
        if (!current) return nullptr;
    }
    return current;
}

std::string text_at(const JsonValue& value, std::string_view pointer, std::string_view fallback) {
    const JsonValue* found = at(value, pointer);
    return found && found->is_string() ? found->as_string() : std::string(fallback);
}

// A missing member doesn't equal even an empty expected text, unlike a comparison with text_at and
// an empty fallback.
bool is_text_at(const JsonValue& value, std::string_view pointer, std::string_view expected) {
    const JsonValue* found = at(value, pointer);
    return found && found->is_string() && found->as_string() == expected;
}

// A number held as another kind gives nothing rather than being converted.
std::optional<std::uint64_t> count_at(const JsonValue& value, std::string_view pointer) {
    const JsonValue* found = at(value, pointer);
    if (found && found->kind() == JsonValue::Kind::Unsigned) return found->as_unsigned();
    return std::nullopt;
}

JsonObject object(std::initializer_list<std::pair<std::string_view, JsonValue>> members) {
    JsonObject out;
    // An initializer_list gives only const access, so the values are copied, not moved.
    for (const auto& [key, value] : members) out.set(std::string(key), value);
    return out;
}

}  // namespace skv::agent_json
