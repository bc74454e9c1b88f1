/*
 * Reads typed values out of a tool call's JSON arguments and prepares text for messages. The typed
 * readers all go through tool_arg; the optional ones treat a value of the wrong type like a
 * missing one, while required_string_arg turns both into an error. The text helpers count and cut
 * by characters, not bytes.
 */
#include "skv/app/agent_tools/tool_args.h"

#include <fmt/format.h>

#include "skv/core/unicode_text.h"

namespace skv {

namespace {

// The next code point of valid UTF-8 text at offset; offset moves past it.
std::uint32_t decode_at(std::string_view text, std::size_t& offset) {
    // Callers loop until offset reaches the end of the text, so they depend on this step moving it
    // forward.
    const auto [length, code] = unicode::next_utf8(text, offset);
    offset += length;
    return code.value_or(0xFFFD);
}

bool is_printable(std::uint32_t code) {
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return false;
    // Line and paragraph separators, and the byte-order mark, end or hide text.
    return code != 0x2028 && code != 0x2029 && code != 0xFEFF;
}

}  // namespace

// Null means that the key is absent or the arguments aren't an object. A key that holds JSON null
// gives a valid pointer, so callers that treat null as absent must test for it. The pointer is
// good just while `arguments` lives.
const JsonValue* tool_arg(const JsonValue& arguments, std::string_view key) {
    if (!arguments.is_object()) return nullptr;
    return arguments.as_object().find(key);
}

// An empty string passes; callers that need content check that themselves.
Result<std::string, std::string> required_string_arg(const JsonValue& arguments, std::string_view key) {
    const JsonValue* value = tool_arg(arguments, key);
    if (value == nullptr || !value->is_string()) {
        return unexpected(fmt::format("`{}` is required, as a string", key));
    }
    return value->as_string();
}

// Negative numbers and numeric strings read as absent.
std::optional<std::uint64_t> mark_arg(const JsonValue& arguments, std::string_view key) {
    const JsonValue* value = tool_arg(arguments, key);
    if (value == nullptr || value->kind() != JsonValue::Kind::Unsigned) return std::nullopt;
    return value->as_unsigned();
}

std::uint64_t count_arg(const JsonValue& arguments, std::string_view key, std::uint64_t fallback) {
    const std::optional<std::uint64_t> count = mark_arg(arguments, key);
    if (!count) return fallback;
    // Zero is raised to one, so a given count yields at least one item; the fallback is returned
    // as it is.
    return *count == 0 ? 1 : *count;
}

std::uint64_t char_limit_arg(const JsonValue& arguments) {
    const std::optional<std::uint64_t> limit = mark_arg(arguments, "max_chars");
    if (!limit) return 20000;
    // A limit of 40 becomes 100, and there is no upper bound.
    return *limit < 100 ? 100 : *limit;
}

std::optional<bool> bool_arg(const JsonValue& arguments, std::string_view key) {
    const JsonValue* value = tool_arg(arguments, key);
    if (value == nullptr || !value->is_bool()) return std::nullopt;
    return value->as_bool();
}

std::string quoted_text(std::string_view raw) {
    // Invalid bytes are replaced first, because decode_at expects valid UTF-8.
    const std::string text = unicode::utf8_lossy(raw);
    std::string out = "\"";
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        const std::uint32_t code = decode_at(text, offset);
        switch (code) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case 0: out += "\\0"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (is_printable(code)) {
                    out.append(text, start, offset - start);
                } else {
                    out += fmt::format("\\u{{{:x}}}", code);
                }
        }
    }
    out += '"';
    return out;
}

std::string trimmed(std::string_view text) { return std::string(unicode::trim(text)); }

std::string first_chars(std::string_view text, std::uint64_t count) {
    return std::string(text.substr(0, unicode::first_chars_length(text, static_cast<std::size_t>(count))));
}

std::uint64_t char_count(std::string_view text) {
    std::uint64_t count = 0;
    for (std::size_t offset = 0; offset < text.size(); offset = unicode::next_char_offset(text, offset)) ++count;
    return count;
}

}  // namespace skv
