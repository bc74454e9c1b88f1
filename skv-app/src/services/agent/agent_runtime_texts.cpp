#include "skv/app/agent/agent_runtime_texts.h"

#include <unicode/unistr.h>

#include "skv/core/unicode_text.h"

namespace skv {

namespace {

const JsonValue* member(const JsonValue& value, std::string_view key) {
    return value.is_object() ? value.as_object().find(key) : nullptr;
}

std::string text_member(const JsonValue& value, std::string_view key) {
    const JsonValue* found = member(value, key);
    return found != nullptr && found->is_string() ? found->as_string() : std::string();
}

std::optional<std::string> item_text(const JsonValue& item) {
    const JsonValue* type = member(item, "type");
    if (type == nullptr || !type->is_string()) return std::nullopt;
    const std::string& kind = type->as_string();
    if (kind == "diff") {
        const JsonValue* path = member(item, "path");
        return "Changed " + (path != nullptr && path->is_string() ? path->as_string() : std::string("a file"));
    }
    if (kind == "content") {
        const JsonValue* content = member(item, "content");
        const JsonValue* inner = content != nullptr ? member(*content, "type") : nullptr;
        if (inner == nullptr || !inner->is_string()) return std::nullopt;
        if (inner->as_string() == "text") {
            std::string text = text_member(*content, "text");
            if (text.empty()) return std::nullopt;
            return text;
        }
        return "[" + inner->as_string() + "]";
    }
    return "[" + kind + "]";
}

std::string upper_first(std::string_view level) {
    if (level.empty()) return {};
    const std::size_t first = unicode::next_char_offset(level, 0);
    std::string upper;
    icu::UnicodeString::fromUTF8(icu::StringPiece(level.data(), static_cast<int32_t>(first)))
        .toUpper()
        .toUTF8String(upper);
    return upper + std::string(level.substr(first));
}

}  // namespace

std::string open_file_status_text(const std::optional<std::string>& file_name) {
    return file_name ? "Opening " + *file_name : std::string("Opening");
}

std::string group_thousands(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::vector<std::string> tool_call_content_summary(const JsonArray& items) {
    std::vector<std::string> texts;
    for (const JsonValue& item : items) {
        if (std::optional<std::string> text = item_text(item)) texts.push_back(std::move(*text));
    }
    return texts;
}

JsonValue read_text_file_content(std::optional<std::uint64_t> line, std::optional<std::uint64_t> limit,
                                 std::string_view text) {
    std::string content;
    if (!line && !limit) {
        content = std::string(text);
    } else {
        std::uint64_t skip = line ? (*line == 0 ? 0 : *line - 1) : 0;
        std::uint64_t kept = 0;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            end = end == std::string_view::npos ? text.size() : end + 1;
            if (skip > 0) {
                --skip;
            } else {
                if (limit && kept >= *limit) break;
                content.append(text.substr(start, end - start));
                ++kept;
            }
            start = end;
        }
    }
    JsonObject answer;
    answer.set("content", std::move(content));
    return JsonValue(std::move(answer));
}

ConfigChoice config_choice_from_json(const JsonValue& entry) {
    return {text_member(entry, "value"), text_member(entry, "name"), text_member(entry, "description")};
}

std::vector<ConfigChoice> config_option_choices(const JsonArray& options) {
    std::vector<ConfigChoice> choices;
    const auto add = [&](const JsonValue& entry) {
        ConfigChoice choice = config_choice_from_json(entry);
        if (!choice.value.empty()) choices.push_back(std::move(choice));
    };
    for (const JsonValue& entry : options) {
        const JsonValue* group = member(entry, "options");
        if (group != nullptr && group->is_array()) {
            for (const JsonValue& inner : group->as_array()) add(inner);
        } else {
            add(entry);
        }
    }
    return choices;
}

std::vector<ConfigChoice> effort_choices(const std::vector<std::string>& levels) {
    std::vector<ConfigChoice> choices;
    for (const std::string& level : levels) choices.push_back({level, upper_first(level), ""});
    return choices;
}

}  // namespace skv
