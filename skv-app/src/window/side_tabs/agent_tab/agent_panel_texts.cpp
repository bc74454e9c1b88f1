/*
 * Turns agent state, kept chats and plain numbers into the short strings the Agent tab shows,
 * without changing what it is given. Longer texts are built from smaller ones: a chat's details
 * line joins its age, its agent's name and a message count, and an age is a span with " ago" after
 * it. Cutting titles and chip labels goes through the two character and byte conversions at the
 * end, so a cut falls between characters.
 */
#include "side_tabs/agent_tab/agent_panel_texts.h"

#include <fmt/format.h>

#include <cmath>

#include "skv/app/agent/acp.h"
#include "skv/core/unicode_text.h"

namespace skv::agent_panel {

std::string agent_short_name_of(std::string_view agent_id) {
    if (const AcpAgent* row = find_acp_agent(agent_id)) return std::string(row->short_name);
    return "Claude";
}

std::string agent_short_name(const AgentState& state) { return agent_short_name_of(state.agent_id); }

std::string chat_agent_display_name(std::string_view agent_id) {
    if (const AcpAgent* row = find_acp_agent(agent_id)) return std::string(row->display_name);
    return "Claude Code";
}

std::string elapsed_text(double seconds) {
    // Written as a negated comparison so that NaN also yields the empty text instead of reaching
    // the integer cast.
    if (!(seconds >= 5)) return std::string();
    const auto whole = static_cast<std::uint64_t>(std::floor(seconds));
    if (whole < 60) return fmt::format("{}s", whole);
    return fmt::format("{}m {:02}s", whole / 60, whole % 60);
}

std::string_view status_word(const AgentState& state) {
    if (!state.pending_prompts.empty()) return "Waiting for your answer";
    if (state.transcript.empty()) return "Thinking";
    const TranscriptEntry& last = state.transcript.back();
    switch (last.kind) {
    case TranscriptEntry::Kind::Tool: return last.tool.output ? "Thinking" : "Working";
    case TranscriptEntry::Kind::Assistant: return "Writing";
    default: return "Thinking";
    }
}

std::string_view status_dots(double time_seconds) {
    static constexpr std::string_view kDots[] = {".", "..", "..."};
    // Negative times are raised to 0 because casting a negative double to an unsigned integer is
    // undefined. At 1.0 seconds the tick is floor(2.5) = 2, which gives three dots.
    const double ticks = std::floor(std::max(time_seconds, 0.0) * 2.5);
    return kDots[static_cast<std::uint64_t>(ticks) % 3];
}

// Divisions round down, so 7199 seconds read "1 hour". Below 60 the result would be "0 minutes",
// which format_time_ago avoids by answering first.
std::string format_span(std::uint64_t seconds) {
    std::uint64_t count = seconds / 86400;
    std::string_view unit = "day";
    if (seconds < 3600) {
        count = seconds / 60;
        unit = "minute";
    } else if (seconds < 86400) {
        count = seconds / 3600;
        unit = "hour";
    }
    return fmt::format("{} {}{}", count, unit, count == 1 ? "" : "s");
}

std::string format_time_ago(std::uint64_t then, std::uint64_t now) {
    const std::uint64_t seconds = now > then ? now - then : 0;
    if (seconds < 60) return "just now";
    return format_span(seconds) + " ago";
}

std::string kept_chat_title(const SavedChat& chat) {
    constexpr std::size_t kTitleChars = 80;
    for (const TranscriptEntry& entry : chat.entries) {
        if (entry.kind != TranscriptEntry::Kind::User) continue;
        std::string_view line = entry.text;
        line = line.substr(0, line.find('\n'));
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = unicode::trim(line);
        // The first user entry decides the title: when its first line is blank, later lines and
        // messages aren't tried.
        if (line.empty()) return "(no message)";
        const std::size_t cut = byte_offset_of_char(line, kTitleChars);
        if (cut < line.size()) return std::string(line.substr(0, cut)) + "…";
        return std::string(line);
    }
    return "(no message)";
}

std::string kept_chat_details(const SavedChat& chat, std::uint64_t now) {
    std::size_t messages = 0;
    for (const TranscriptEntry& entry : chat.entries) messages += entry.kind == TranscriptEntry::Kind::User;
    return fmt::format("{} · {} · {} message(s)", format_time_ago(chat.updated, now),
                       chat_agent_display_name(chat.agent), messages);
}

std::string chip_label(std::string_view label) {
    constexpr std::size_t kLongest = 30;
    constexpr std::size_t kKept = 29;
    const std::size_t length = char_count_before(label, label.size());
    if (length <= kLongest) return std::string(label);
    // With 35 characters the cut is at character 6, leaving 29 plus the ellipsis, 30 in all.
    return "…" + std::string(label.substr(byte_offset_of_char(label, length - kKept)));
}

std::string changed_files_text(std::size_t count) {
    return fmt::format("{} file{} changed", count, count == 1 ? "" : "s");
}

std::size_t char_count_before(std::string_view text, std::size_t byte_offset) {
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // A character counts once its last byte lies within the offset: in "aé", offset 2 falls
        // inside the two-byte "é" and gives 1.
        const std::size_t next = unicode::next_char_offset(text, at);
        if (next > byte_offset) break;
        at = next;
        ++count;
    }
    return count;
}

// An index past the last character stops at the end of the text, which is how kept_chat_title sees
// that nothing needs cutting.
std::size_t byte_offset_of_char(std::string_view text, std::size_t char_index) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < char_index && at < text.size(); ++i) at = unicode::next_char_offset(text, at);
    return at;
}

}  // namespace skv::agent_panel
