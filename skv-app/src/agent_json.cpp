#include "agent_json.h"

#include <cstdio>

#include "skv/core/json_text_reader.h"
#include "skv/core/json_writer.h"
#include "skv/core/unicode_text.h"

namespace skv::agent_json {

namespace {

void append_string(std::string& out, std::string_view text) { append_json_string(out, text); }

void append_value(std::string& out, const JsonValue& value) {
    switch (value.kind()) {
    case JsonValue::Kind::Null: out += "null"; break;
    case JsonValue::Kind::Bool: out += value.as_bool() ? "true" : "false"; break;
    case JsonValue::Kind::Unsigned: out += std::to_string(value.as_unsigned()); break;
    case JsonValue::Kind::Signed: out += std::to_string(value.as_signed()); break;
    case JsonValue::Kind::Float: {
        const double d = value.as_float();
        out += (d == d && d - d == 0) ? format_json_float(d) : "null";
        break;
    }
    case JsonValue::Kind::String: append_string(out, value.as_string()); break;
    case JsonValue::Kind::Array: {
        out.push_back('[');
        bool first = true;
        for (const JsonValue& element : value.as_array()) {
            if (!first) out.push_back(',');
            first = false;
            append_value(out, element);
        }
        out.push_back(']');
        break;
    }
    case JsonValue::Kind::Object: {
        out.push_back('{');
        bool first = true;
        for (const JsonMember& member : value.as_object()) {
            if (!first) out.push_back(',');
            first = false;
            append_string(out, member.key);
            out.push_back(':');
            append_value(out, member.value);
        }
        out.push_back('}');
        break;
    }
    }
}

}  // namespace

std::string compact(const JsonValue& value) {
    std::string out;
    append_value(out, value);
    return out;
}

std::string pretty(const JsonValue& value) {
    JsonWriter writer;
    writer.write_value(value);
    return writer.take();
}

std::optional<JsonValue> parse_line(std::string_view line) {
    const std::string_view trimmed = unicode::trim(line);
    if (trimmed.empty()) return std::nullopt;
    auto parsed = parse_json_text(trimmed);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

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

bool is_text_at(const JsonValue& value, std::string_view pointer, std::string_view expected) {
    const JsonValue* found = at(value, pointer);
    return found && found->is_string() && found->as_string() == expected;
}

std::optional<std::uint64_t> count_at(const JsonValue& value, std::string_view pointer) {
    const JsonValue* found = at(value, pointer);
    if (found && found->kind() == JsonValue::Kind::Unsigned) return found->as_unsigned();
    return std::nullopt;
}

JsonObject object(std::initializer_list<std::pair<std::string_view, JsonValue>> members) {
    JsonObject out;
    for (const auto& [key, value] : members) out.set(std::string(key), value);
    return out;
}

}  // namespace skv::agent_json
