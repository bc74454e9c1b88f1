#pragma once
// Texts that go with a message to the coding agent: @-mentions and their
// completion, the workspace's files, long texts cut with a note, a captured
// crash with its locals, and the ready-made prompts to fix an error.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/lua/debug_chunk.h"

namespace skv {

enum class MentionKind { File, Frame, Sv };

struct ContextMention {
    MentionKind kind = MentionKind::File;
    std::string value;
    bool operator==(const ContextMention&) const = default;
};

struct MentionAtCursor {
    std::size_t start = 0;  // character index of the "@"
    std::string query;
    bool operator==(const MentionAtCursor&) const = default;
};

inline constexpr std::size_t kWorkspaceFileLimit = 5000;
inline constexpr std::size_t kAttachmentChars = 20000;

std::vector<ContextMention> parse_mentions(std::string_view text);
std::optional<MentionAtCursor> mention_at_cursor(std::string_view text, std::size_t cursor);
void collect_workspace_files(const std::filesystem::path& folder, const std::string& prefix, std::vector<std::string>& out);
std::optional<std::string_view> code_fence_language(std::string_view path);
std::string truncate_chars_with_note(std::string_view text, std::size_t limit);
std::string format_crash_locals(const std::optional<std::string>& message, const std::vector<lua::CapturedFrame>& frames);
std::string build_fix_crash_prompt(const std::optional<std::string>& message, const std::vector<lua::CapturedFrame>& frames);
std::string build_fix_error_prompt(std::string_view error, std::uint64_t occurrences);

}  // namespace skv
