/*
 * Keeps each chat as one JSON file in a folder and defines the JSON form of a transcript entry: an
 * object whose single key names the kind and whose value is the data. Loading, writing and
 * deleting by id all go through chat_file_path, which refuses a malformed id before a file is
 * touched. Nothing is cached, so each call works from the folder as it is then. Redaction works on
 * the serialized text and parses the result back.
 */
#include "skv/app/agent/agent_chat.h"

#include <array>
#include <chrono>
#include <system_error>
#include <utility>

#include "skv/app/agent/agent_chat_json.h"
#include "skv/core/json_text_reader.h"

namespace skv {

namespace {

using EntryKind = TranscriptEntry::Kind;

// Used in both directions: the readers look a kind up by name, and write looks a name up by kind.
// A kind missing here would be written without a key, because the loop in write would match
// nothing.
constexpr std::array<std::pair<EntryKind, std::string_view>, 5> kEntryNames = {{
    {EntryKind::User, "User"},
    {EntryKind::Assistant, "Assistant"},
    {EntryKind::Tool, "Tool"},
    {EntryKind::Notice, "Notice"},
    {EntryKind::Usage, "Usage"},
}};

// Every variant carries data, so a bare name is missing it.
constexpr std::string_view kMissingData = "invalid type: unit variant, expected newtype variant";

// Source is either a JsonTextReader already past the colon or a parsed JsonValue, so both read
// overloads share this choice of data type. Only the field that belongs to the kind is filled.
template <class Source>
JsonResult<TranscriptEntry> read_entry_data(EntryKind kind, Source& source) {
    TranscriptEntry entry;
    entry.kind = kind;
    switch (kind) {
        case EntryKind::Tool: entry.tool = SKV_TRY(JsonKind<ToolCall>::read(source)); break;
        case EntryKind::Usage: entry.usage = SKV_TRY(JsonKind<TurnUsage>::read(source)); break;
        default: entry.text = SKV_TRY(JsonKind<std::string>::read(source)); break;
    }
    return entry;
}

// Digits and hyphens are the only characters let through, so an id can't hold a slash or a dot and
// the path built from it stays directly inside the folder. "1700000000000-2" passes; an empty id
// and "../x" fail.
bool is_chat_id(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id) {
        if (!(c == '-' || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

}  // namespace

JsonResult<TranscriptEntry::Kind> deserialize_transcript_entry_kind(std::string_view name) {
    std::vector<std::string_view> names;
    for (const auto& [kind, candidate] : kEntryNames) {
        if (candidate == name) return kind;
        names.push_back(candidate);
    }
    return unexpected(json_detail::unknown_variant(name, names));
}

JsonResult<TranscriptEntry> JsonKind<TranscriptEntry>::read(JsonTextReader& reader) {
    std::optional<char> c = reader.peek_after_whitespace();
    if (!c) return unexpected(reader.error_eof("EOF while parsing a value"));
    // A bare string fails either way. The name is still looked up first, so that an unknown one is
    // reported as unknown and a known one as lacking its data.
    if (*c == '"') {
        std::string name = SKV_TRY(reader.parse_string());
        auto kind = deserialize_transcript_entry_kind(name);
        if (!kind) return unexpected(reader.error_after(std::move(kind).error().message));
        return unexpected(reader.error_after(std::string(kMissingData)));
    }
    if (*c != '{') return unexpected(reader.error_here("expected value"));
    std::string name = SKV_TRY(json_detail::open_variant_object(reader));
    auto kind = deserialize_transcript_entry_kind(name);
    if (!kind) return unexpected(reader.error_after(std::move(kind).error().message));
    SKV_TRY(reader.expect_colon());
    TranscriptEntry entry = SKV_TRY(read_entry_data(*kind, reader));
    SKV_TRY(json_detail::close_variant_object(reader));
    return entry;
}

JsonResult<TranscriptEntry> JsonKind<TranscriptEntry>::read(const JsonValue& value) {
    if (value.is_string()) {
        SKV_TRY(deserialize_transcript_entry_kind(value.as_string()));
        return unexpected(JsonError{std::string(kMissingData)});
    }
    if (!value.is_object()) return unexpected(json_invalid_type(json_found_text(value), "string or map"));
    const JsonObject& object = value.as_object();
    // Exactly one key is required: {"User":"hi"} gets through, while {} and an object with two
    // keys are refused. The check also makes it valid to dereference begin() below.
    if (object.size() != 1) return unexpected(json_invalid_value("map", "map with a single key"));
    const JsonMember& member = *object.begin();
    EntryKind kind = SKV_TRY(deserialize_transcript_entry_kind(member.key));
    return read_entry_data(kind, member.value);
}

void JsonKind<TranscriptEntry>::write(JsonWriter& writer, const TranscriptEntry& entry) {
    writer.begin_object();
    for (const auto& [kind, name] : kEntryNames) {
        if (kind == entry.kind) writer.key(name);
    }
    switch (entry.kind) {
        case EntryKind::Tool: write_json(writer, entry.tool); break;
        case EntryKind::Usage: write_json(writer, entry.usage); break;
        default: writer.write_string(entry.text); break;
    }
    writer.end_object();
}

JsonResult<SavedChat> deserialize_saved_chat(std::string_view text) { return read_json_text<SavedChat>(text); }
JsonResult<ToolCall> deserialize_tool_call(std::string_view text) { return read_json_text<ToolCall>(text); }
JsonResult<TurnUsage> deserialize_turn_usage(std::string_view text) { return read_json_text<TurnUsage>(text); }
JsonResult<ModelPick> deserialize_model_pick(std::string_view text) { return read_json_text<ModelPick>(text); }
std::string serialize_transcript_entry(const TranscriptEntry& entry) { return write_json_pretty(entry); }
std::string serialize_model_pick(const ModelPick& pick) { return write_json_pretty(pick); }

std::string ChatStoreError::text() const {
    if (kind == Kind::NotAChatId) return "not a chat id: " + id;
    return file.text();
}

Result<std::filesystem::path, ChatStoreError> chat_file_path(const std::filesystem::path& folder, std::string_view id) {
    if (!is_chat_id(id)) return unexpected(ChatStoreError{ChatStoreError::Kind::NotAChatId, std::string(id), {}});
    return folder / (std::string(id) + ".json");
}

// A refused id, an unreadable file and unparsable text all give nullopt, so the caller can't tell
// them apart.
std::optional<SavedChat> load_saved_chat(const std::filesystem::path& folder, std::string_view id) {
    auto path = chat_file_path(folder, id);
    if (!path) return std::nullopt;
    auto text = read_text_file(*path);
    if (!text) return std::nullopt;
    auto chat = deserialize_saved_chat(*text);
    if (!chat) return std::nullopt;
    return std::move(*chat);
}

Result<void, ChatStoreError> write_saved_chat(const std::filesystem::path& folder, const SavedChat& chat) {
    std::filesystem::path path = SKV_TRY(chat_file_path(folder, chat.id));
    std::filesystem::path temp = folder / (chat.id + ".json.tmp");
    auto written = write_file_atomically(path, write_json_pretty(chat), temp);
    if (!written) return unexpected(ChatStoreError{ChatStoreError::Kind::File, chat.id, std::move(written).error()});
    return {};
}

Result<void, ChatStoreError> delete_saved_chat(const std::filesystem::path& folder, std::string_view id) {
    std::filesystem::path path = SKV_TRY(chat_file_path(folder, id));
    std::error_code ec;
    // remove returns false both when it fails and when there was no file. Only a failure sets ec,
    // which is how the two become Remove and NotFound.
    if (!std::filesystem::remove(path, ec)) {
        FileError error{ec ? FileErrorKind::Remove : FileErrorKind::NotFound, path, ec.message()};
        return unexpected(ChatStoreError{ChatStoreError::Kind::File, std::string(id), std::move(error)});
    }
    return {};
}

// The first free name wins: with 1700000000000.json present the result is "1700000000000-2", and
// with that one present too "1700000000000-3". No file is created here, so the name is taken only
// once a chat is written under it.
std::string new_chat_id(const std::filesystem::path& folder, std::uint64_t unix_millis) {
    const std::string base = std::to_string(unix_millis);
    std::string candidate = base;
    std::error_code ec;
    for (std::uint64_t n = 2; std::filesystem::exists(folder / (candidate + ".json"), ec); ++n) {
        candidate = base + "-" + std::to_string(n);
    }
    return candidate;
}

std::string new_chat_id(const std::filesystem::path& folder) {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    // A clock set before 1970 gives a negative count, which the unsigned type would turn into a
    // huge number, so it becomes 0.
    return new_chat_id(folder, millis > 0 ? static_cast<std::uint64_t>(millis) : 0);
}

std::vector<SavedChat> list_saved_chats(const std::filesystem::path& folder, std::string_view workspace) {
    std::vector<SavedChat> chats;
    for (const auto& file : files_with_extension(folder, ".json")) {
        auto text = read_text_file(file);
        // A file that can't be read or parsed is skipped, so that one bad file doesn't hide the
        // other chats.
        if (!text) continue;
        auto chat = deserialize_saved_chat(*text);
        if (!chat || chat->workspace != workspace) continue;
        chats.push_back(std::move(*chat));
    }
    return chats;
}

std::string redact_api_keys(std::string text, const std::vector<std::string>& keys) {
    static constexpr std::string_view kMarker = "<API key>";
    for (const std::string& key : keys) {
        // Shorter texts would match ordinary words.
        if (key.size() < 8) continue;
        // The search goes on behind the inserted marker, so the marker's own text isn't searched
        // again for this key. A 12-byte key at offset 5 becomes the 9-byte marker, and the next
        // search begins at offset 14.
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + kMarker.size())) {
            text.replace(at, key.size(), kMarker);
        }
    }
    return text;
}

std::vector<TranscriptEntry> redact_transcript(const std::vector<TranscriptEntry>& entries,
                                               const std::vector<std::string>& keys) {
    // Working on the JSON reaches the data of tool entries as well, without naming their fields
    // here. The marker has no quote or backslash, so it can stand inside a JSON string as it is.
    const std::string text = write_json_pretty(entries);
    const std::string redacted = redact_api_keys(text, keys);
    if (redacted == text) return entries;
    auto read_back = read_json_text<std::vector<TranscriptEntry>>(redacted);
    // If the changed text no longer parses, an empty transcript is returned rather than the
    // unredacted entries.
    if (!read_back) return {};
    return std::move(*read_back);
}

}  // namespace skv
