#pragma once
// Kept agent chats: one `SavedChat` per JSON file in the chat folder, with
// its transcript, and the store operations the agent runtime works through.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/settings/agent_prefs.h"
#include "skv/app/settings/record_files.h"
#include "skv/core/json_fwd.h"

namespace skv {

struct ToolCall {
    std::string id;
    std::string name;
    std::string label;
    std::optional<std::string> input;
    std::optional<std::string> output;
    bool is_error = false;

    bool operator==(const ToolCall&) const = default;
};

struct TurnUsage {
    std::uint64_t input_tokens = 0;
    std::uint64_t output_tokens = 0;
    std::uint64_t cache_read_tokens = 0;
    std::uint64_t cache_write_tokens = 0;
    // Written as null when not finite.
    std::optional<double> cost_usd;
    std::optional<std::uint64_t> duration_ms;

    bool operator==(const TurnUsage&) const = default;
};

// One entry of a transcript, written as {"<Kind>": data}. `text` is the data
// of User, Assistant and Notice; `tool` of Tool; `usage` of Usage.
struct TranscriptEntry {
    enum class Kind { User, Assistant, Tool, Notice, Usage };
    Kind kind = Kind::Notice;
    std::string text;
    ToolCall tool;
    TurnUsage usage;

    static TranscriptEntry user(std::string text) { return {Kind::User, std::move(text), {}, {}}; }
    static TranscriptEntry assistant(std::string text) { return {Kind::Assistant, std::move(text), {}, {}}; }
    static TranscriptEntry tool_call(ToolCall call) { return {Kind::Tool, {}, std::move(call), {}}; }
    static TranscriptEntry notice(std::string text) { return {Kind::Notice, std::move(text), {}, {}}; }
    static TranscriptEntry turn_usage(TurnUsage usage) { return {Kind::Usage, {}, {}, usage}; }

    bool operator==(const TranscriptEntry&) const = default;
};

// The variant of a transcript entry by its exact name.
JsonResult<TranscriptEntry::Kind> deserialize_transcript_entry_kind(std::string_view name);

struct SavedChat {
    std::string id;
    std::string workspace;
    std::string agent;
    std::optional<std::string> session_id;
    std::optional<std::string> model;
    ModelPick pick;
    std::uint64_t started = 0;
    std::uint64_t updated = 0;
    std::vector<TranscriptEntry> entries;

    bool operator==(const SavedChat&) const = default;
};

JsonResult<SavedChat> deserialize_saved_chat(std::string_view text);
JsonResult<ToolCall> deserialize_tool_call(std::string_view text);
JsonResult<TurnUsage> deserialize_turn_usage(std::string_view text);
JsonResult<ModelPick> deserialize_model_pick(std::string_view text);
std::string serialize_transcript_entry(const TranscriptEntry& entry);
std::string serialize_model_pick(const ModelPick& pick);

// ---- the chat store ----------------------------------------------------------

struct ChatStoreError {
    enum class Kind { NotAChatId, File };
    Kind kind = Kind::File;
    std::string id;
    FileError file;

    // "not a chat id: {id}", or the file error's sentence.
    std::string text() const;
};

// The chat's file: the folder joined with the id and ".json". An id must be
// a non-empty run of ASCII digits and "-", so it can never leave the folder.
Result<std::filesystem::path, ChatStoreError> chat_file_path(const std::filesystem::path& folder, std::string_view id);
std::optional<SavedChat> load_saved_chat(const std::filesystem::path& folder, std::string_view id);
// Writes "{id}.json.tmp" and renames it over "{id}.json".
Result<void, ChatStoreError> write_saved_chat(const std::filesystem::path& folder, const SavedChat& chat);
Result<void, ChatStoreError> delete_saved_chat(const std::filesystem::path& folder, std::string_view id);
// The Unix time in milliseconds, or that number with "-2", "-3", ... when a
// chat of that id exists already.
std::string new_chat_id(const std::filesystem::path& folder, std::uint64_t unix_millis);
std::string new_chat_id(const std::filesystem::path& folder);
// The readable chats of one workspace (compared byte for byte), in no set order.
std::vector<SavedChat> list_saved_chats(const std::filesystem::path& folder, std::string_view workspace);

// The text with every key of 8 bytes or more replaced by "<API key>".
std::string redact_api_keys(std::string text, const std::vector<std::string>& keys);
// The entries with the keys redacted from their JSON text and read back; when
// the redacted text can't be read back, no entries at all, so that no
// unredacted text is ever stored.
std::vector<TranscriptEntry> redact_transcript(const std::vector<TranscriptEntry>& entries,
                                               const std::vector<std::string>& keys);

}  // namespace skv
