#pragma once
// Texts that go with a message to the coding agent: @-mentions and their
// completion, the workspace's files, long texts cut with a note, a frame's
// description, a captured crash with its locals, the ready-made prompts to
// fix an error, and the rows in which library-conflict findings reach agents.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/json_value.h"
#include "skv/frame_engine/frame_record.h"
#include "skv/lua/vm/debug_chunk.h"

namespace skv {

struct ConflictRecord;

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
inline constexpr std::size_t kDescribedChildren = 12;

std::vector<ContextMention> parse_mentions(std::string_view text);
std::optional<MentionAtCursor> mention_at_cursor(std::string_view text, std::size_t cursor);
void collect_workspace_files(const std::filesystem::path& folder, const std::string& prefix, std::vector<std::string>& out);
std::optional<std::string_view> code_fence_language(std::string_view path);
std::string truncate_chars_with_note(std::string_view text, std::size_t limit);
// The frame for the agent, ending in "\n\n": its record, the rectangle the last
// layout pass solved for it (none when it is not on screen), its texture's
// display text (none when it has none) and its children's names.
std::string describe_frame_for_agent(const FrameRecord& record, const std::optional<ScreenRect>& solved,
                                     const std::optional<std::string>& texture,
                                     const std::vector<std::string>& children);
std::string format_crash_locals(const std::optional<std::string>& message, const std::vector<lua::CapturedFrame>& frames);
std::string build_fix_crash_prompt(const std::optional<std::string>& message, const std::vector<lua::CapturedFrame>& frames);
std::string build_fix_error_prompt(std::string_view error, std::uint64_t occurrences);
// Appends one JSON object per finding to rows, at most limit of them.
void serialize_global_finding(const std::vector<ConflictRecord>& findings, std::uint64_t limit, JsonArray& rows);

}  // namespace skv
