#pragma once
// The Agent tab's small texts, worked out apart from the drawing so that
// they can be checked on their own: the agent's short name, the live status
// of a turn, the ages and titles of kept chats, chip labels, and the
// conversions between the message box's byte offsets and character counts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "skv/app/agent/agent.h"

namespace skv::agent_panel {

// The chosen ACP agent's short name, or "Claude".
std::string agent_short_name(const AgentState& state);
std::string agent_short_name_of(std::string_view agent_id);
// The display name of a kept chat's agent: unknown ids read "Claude Code".
std::string chat_agent_display_name(std::string_view agent_id);

// Nothing under 5 seconds, "{s}s" under a minute, then "{m}m {ss}s".
std::string elapsed_text(double seconds);
// What a running turn does now, by the pending prompts and the last entry.
std::string_view status_word(const AgentState& state);
// One to three dots, cycling two and a half times a second.
std::string_view status_dots(double time_seconds);

// "{n} minute(s)", "{n} hour(s)" or "{n} day(s)"; for 60 seconds and more.
std::string format_span(std::uint64_t seconds);
// "just now" under a minute (and for times in the future), else the span and " ago".
std::string format_time_ago(std::uint64_t then, std::uint64_t now);
// The first line of the first message, trimmed, at most 80 characters and "…".
std::string kept_chat_title(const SavedChat& chat);
// "<age> · <agent> · <n> message(s)".
std::string kept_chat_details(const SavedChat& chat, std::uint64_t now);

// A chip's label: longer than 30 characters, "…" and its last 29.
std::string chip_label(std::string_view label);
// "{n} file(s) changed".
std::string changed_files_text(std::size_t count);

// The message box speaks in bytes; the completion in characters. A byte
// offset inside a sequence counts the character it belongs to as not yet
// reached, so no conversion ever splits a sequence.
std::size_t char_count_before(std::string_view text, std::size_t byte_offset);
std::size_t byte_offset_of_char(std::string_view text, std::size_t char_index);

}  // namespace skv::agent_panel
