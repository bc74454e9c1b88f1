/*
 * Maps kept-chat records to and from JSON by specializing the record templates for the types that
 * make up a chat. Three records are plain tables pairing a key with a member pointer, while a
 * transcript entry has its own read and write functions because its shape depends on its kind. The
 * tables nest: a saved chat's entries go through the entry specialization, which in turn carries
 * tool calls and usage.
 */
#pragma once
// The JSON names and field tables of the records in agent_chat.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/app/agent/agent_chat.h"
#include "skv/app/settings/agent_prefs_json.h"
#include "skv/core/json_record.h"

namespace skv {

// A field table would not fit here, since just one of text, tool and usage holds the data for a
// given kind: a notice "x" is {"Notice": "x"}. Both read overloads must accept the same names and
// shapes.
template <>
struct JsonKind<TranscriptEntry> {
    static std::string expected() { return "enum TranscriptEntry"; }
    static JsonResult<TranscriptEntry> read(JsonTextReader& reader);
    static JsonResult<TranscriptEntry> read(const JsonValue& value);
    static void write(JsonWriter& writer, const TranscriptEntry& entry);
};

template <>
struct JsonFields<ToolCall> {
    static constexpr std::string_view kName = "ToolCall";
    static auto fields() {
        return std::tuple{json_required("id", &ToolCall::id),
                          json_defaulted("name", &ToolCall::name),
                          json_required("label", &ToolCall::label),
                          json_key_optional("input", &ToolCall::input),
                          json_key_optional("output", &ToolCall::output),
                          json_required("is_error", &ToolCall::is_error)};
    }
};

template <>
struct JsonFields<TurnUsage> {
    static constexpr std::string_view kName = "TurnUsage";
    static auto fields() {
        // The four token counts share one type, so a key paired with the wrong member still
        // compiles and silently swaps numbers.
        return std::tuple{json_required("input_tokens", &TurnUsage::input_tokens),
                          json_required("output_tokens", &TurnUsage::output_tokens),
                          json_required("cache_read_tokens", &TurnUsage::cache_read_tokens),
                          json_required("cache_write_tokens", &TurnUsage::cache_write_tokens),
                          json_key_optional("cost_usd", &TurnUsage::cost_usd),
                          json_key_optional("duration_ms", &TurnUsage::duration_ms)};
    }
};

template <>
struct JsonFields<SavedChat> {
    static constexpr std::string_view kName = "SavedChat";
    static auto fields() {
        // These strings are the keys in chat files on disk; renaming a member is harmless,
        // renaming a key changes the format.
        return std::tuple{json_required("id", &SavedChat::id),
                          json_required("workspace", &SavedChat::workspace),
                          json_required("agent", &SavedChat::agent),
                          json_defaulted("session_id", &SavedChat::session_id),
                          json_defaulted("model", &SavedChat::model),
                          json_defaulted("pick", &SavedChat::pick),
                          json_required("started", &SavedChat::started),
                          json_required("updated", &SavedChat::updated),
                          json_required("entries", &SavedChat::entries)};
    }
};

}  // namespace skv
