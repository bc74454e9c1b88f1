#pragma once
// Small texts and choices that the agent runtime makes of what an agent
// sends: status lines, token counts, tool-call output, file reads with a
// line window, and the choices of a session option.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/json_value.h"

namespace skv {

struct ConfigChoice {
    std::string value;
    std::string name;
    std::string description;
    bool operator==(const ConfigChoice&) const = default;
};

std::string open_file_status_text(const std::optional<std::string>& file_name);

// 1234567 -> "1,234,567", whatever the locale.
std::string group_thousands(std::uint64_t count);

// The texts of a tool call's content items, in item order; items that give
// nothing are skipped.
std::vector<std::string> tool_call_content_summary(const JsonArray& items);

// {"content": the text, or the window of `limit` lines from `line` (from 1)}.
JsonValue read_text_file_content(std::optional<std::uint64_t> line, std::optional<std::uint64_t> limit,
                                 std::string_view text);

ConfigChoice config_choice_from_json(const JsonValue& entry);
std::vector<ConfigChoice> config_option_choices(const JsonArray& options);
std::vector<ConfigChoice> effort_choices(const std::vector<std::string>& levels);

}  // namespace skv
