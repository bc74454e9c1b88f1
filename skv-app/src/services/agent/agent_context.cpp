/*
 * Turns frames, crashes, script errors and global conflicts into text or JSON for an agent, finds
 * the @ mentions in a message, and lists workspace files for them. Mentions and length limits are
 * counted in characters, not bytes, so a cut never splits a multi-byte character. The functions
 * keep no state: they work from their arguments, and the file list and the findings are appended
 * to a list the caller owns. The two fix prompts share one instruction, and the crash prompt wraps
 * the listing made by format_crash_locals.
 */
#include "skv/app/agent/agent_context.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "skv/core/ascii_text.h"
#include "skv/core/dev_log_category.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace fs = std::filesystem;

namespace skv {

namespace {

// The text split into its characters (an invalid byte counts as one).
std::vector<std::string_view> characters(std::string_view text) {
    // The views point into text, so it must outlive the returned list.
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t next = unicode::next_char_offset(text, i);
        out.push_back(text.substr(i, next - i));
        i = next;
    }
    return out;
}

// A character that trims away to nothing is white space, which keeps this test in step with
// unicode::trim.
bool is_white(std::string_view character) { return unicode::trim(character).empty(); }

// Joins the half-open range from..to. There is no bounds check, so to must not exceed
// chars.size().
std::string join(const std::vector<std::string_view>& chars, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out.append(chars[i]);
    return out;
}

// A size or position rounded to a whole number; a small negative value
// reads "0", not "-0".
std::string whole_number(float value) {
    std::string text = fmt::format("{:.0f}", value);
    if (text == "-0") text = "0";
    return text;
}

constexpr std::string_view kFixInstruction =
    "Find its cause in the addon's code and fix it there. If the cause is outside the addon's folder (Blizzard's UI, "
    "another addon, or SKV itself), say so and don't edit. Then reload with SKV's reload tool and check the dev log "
    "that the error is gone.";

}  // namespace

// Mentions come back in order of first appearance. A value is either quoted or runs to the next
// white space. When an @ turns out not to start a complete mention, the scan moves on by one
// character, so a later @ is still found.
std::vector<ContextMention> parse_mentions(std::string_view text) {
    const std::vector<std::string_view> chars = characters(text);
    std::vector<ContextMention> found;
    std::size_t i = 0;
    while (i < chars.size()) {
        // An @ counts only at the start, after white space or after an opening bracket:
        // "(@file:a.lua)" holds a mention, "me@file:a.lua" doesn't.
        if (chars[i] != "@" || (i > 0 && !is_white(chars[i - 1]) && chars[i - 1] != "(")) {
            ++i;
            continue;
        }
        std::optional<MentionKind> kind;
        std::size_t after = i + 1;
        for (const auto& [word, value] : {std::pair{"file", MentionKind::File}, std::pair{"frame", MentionKind::Frame},
                                          std::pair{"sv", MentionKind::Sv}}) {
            const std::size_t length = std::string_view(word).size();
            // The bound leaves room for the colon. With "@file:a" and i = 0, characters 1 to 4 are
            // compared with "file" in any case, character 5 must be ":", and the value starts at
            // 6.
            if (i + 1 + length < chars.size() &&
                ascii::equals_ignoring_case(join(chars, i + 1, i + 1 + length), word) && chars[i + 1 + length] == ":") {
                kind = value;
                after = i + 2 + length;
                break;
            }
        }
        if (!kind) {
            ++i;
            continue;
        }
        std::string value;
        std::size_t end = after;
        // Quotes let a value hold spaces: @file:"My Addon/a.lua" gives My Addon/a.lua. There is no
        // escape for a quote inside.
        if (after < chars.size() && chars[after] == "\"") {
            std::size_t close = after + 1;
            while (close < chars.size() && chars[close] != "\"") ++close;
            // Without a closing quote it isn't a mention, and the text after it is scanned as
            // usual.
            if (close >= chars.size()) {
                ++i;
                continue;
            }
            value = join(chars, after + 1, close);
            end = close + 1;
        } else {
            while (end < chars.size() && !is_white(chars[end])) ++end;
            // Punctuation that ends the sentence isn't part of the value: "core.lua)," is cut back
            // to "core.lua", while the dot inside the name stays.
            std::size_t cut = end;
            while (cut > after && std::string_view(".,;:!?)'\"").find(chars[cut - 1]) != std::string_view::npos &&
                   chars[cut - 1].size() == 1)
                --cut;
            value = join(chars, after, cut);
        }
        if (value.empty()) {
            ++i;
            continue;
        }
        ContextMention mention{*kind, std::move(value)};
        // A repeated mention is kept once, at its first place.
        if (std::find(found.begin(), found.end(), mention) == found.end()) found.push_back(std::move(mention));
        i = end;
    }
    return found;
}

// The cursor is a character index, and one past the end counts as the end. The word is read back
// from the cursor to the nearest white space: in "see @file:co" with the cursor at 12, start is 4,
// the place of the @, and the query is "file:co".
std::optional<MentionAtCursor> mention_at_cursor(std::string_view text, std::size_t cursor) {
    std::vector<std::string_view> chars = characters(text);
    if (cursor < chars.size()) chars.resize(cursor);
    std::size_t start = chars.size();
    while (start > 0 && !is_white(chars[start - 1])) --start;
    if (start == chars.size() || chars[start] != "@") return std::nullopt;
    const std::string query = join(chars, start + 1, chars.size());
    // Once the word holds a quote, no mention is reported.
    if (query.find('"') != std::string::npos) return std::nullopt;
    return MentionAtCursor{start, query};
}

// Lists files depth first as "/"-joined paths relative to the first folder, for which prefix is
// empty. A folder that can't be opened adds nothing, and its siblings are still listed.
void collect_workspace_files(const fs::path& folder, const std::string& prefix, std::vector<std::string>& out) {
    std::error_code ec;
    fs::directory_iterator entries(folder, ec);
    if (ec) return;
    struct Entry {
        std::string name;
        // The lower-case name is kept for sorting, so it is made once per entry and not at each
        // comparison.
        std::string key;
        bool is_folder;
    };
    std::vector<Entry> listed;
    for (const fs::directory_entry& entry : entries) {
        std::string name = utf8_of_path(entry.path().filename());
        // Names that start with a dot are skipped for files and folders alike, so a folder such as
        // .git is never entered.
        if (name.starts_with('.')) continue;
        std::error_code kind_ec;
        const bool is_folder = entry.is_directory(kind_ec);
        std::string key = unicode::to_lower_full(name);
        // An entry whose kind can't be read is listed as a file, so it isn't descended into.
        listed.push_back(Entry{std::move(name), std::move(key), is_folder && !kind_ec});
    }
    // Files come before folders, each group sorted without regard to case. Since the limit cuts
    // off the end of the walk, files near the top are the ones that stay.
    std::sort(listed.begin(), listed.end(), [](const Entry& a, const Entry& b) {
        return a.is_folder != b.is_folder ? !a.is_folder : a.key < b.key;
    });
    for (const Entry& entry : listed) {
        // The limit applies to the shared list, not to one folder. When a nested call fills it,
        // the outer calls stop at their next entry too.
        if (out.size() >= kWorkspaceFileLimit) return;
        const std::string relative = prefix.empty() ? entry.name : prefix + "/" + entry.name;
        if (entry.is_folder)
            collect_workspace_files(folder / path_from_utf8(entry.name), relative, out);
        else
            out.push_back(relative);
    }
}

std::optional<std::string_view> code_fence_language(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    // A path with no dot is compared whole, so the bare word "lua" also gets a language.
    const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
    if (ascii::equals_ignoring_case(extension, "lua")) return "lua";
    if (ascii::equals_ignoring_case(extension, "xml")) return "xml";
    return std::nullopt;
}

// The limit covers only the kept text, and the note comes on top. "abcdef" with limit 4 keeps
// "abcd" and notes 2 more characters left out.
std::string truncate_chars_with_note(std::string_view text, std::size_t limit) {
    std::size_t offset = 0;
    std::size_t kept = 0;
    while (offset < text.size() && kept < limit) {
        offset = unicode::next_char_offset(text, offset);
        ++kept;
    }
    // Text of exactly the limit's length also ends here, so a note never reports 0 characters.
    if (offset >= text.size()) return std::string(text);
    const std::size_t cut = characters(text.substr(offset)).size();
    return std::string(text.substr(0, offset)) + "\n… (" + std::to_string(cut) + " more characters left out)";
}

// Builds one line per fact and drops the lines for events, scripts, text, texture and children
// when there are none. The result ends in a blank line so that more text can follow;
// frame_for_message trims it off.
std::string describe_frame_for_agent(const FrameRecord& record, const std::optional<ScreenRect>& solved,
                                     const std::optional<std::string>& texture,
                                     const std::vector<std::string>& children) {
    std::vector<std::string> lines;
    lines.push_back(fmt::format("About the frame {} in SKV's game UI (SKV's id for it: its global name when it has one, "
                                "else <parent>.<Type><n>):",
                                record.name));
    std::string kind = fmt::format("- {}", frame_type_name(record.frame_type));
    if (record.parent) kind.append(" in ").append(*record.parent);
    if (record.addon) kind.append(", created by ").append(*record.addon);
    if (!record.source.empty()) kind.append(" at ").append(record.source);
    lines.push_back(std::move(kind));
    lines.push_back(fmt::format("- {}, {} strata, level {}, {} × {} at scale {}", record.shown ? "shown" : "hidden",
                                frame_strata_name(record.strata), record.level, whole_number(record.width),
                                whole_number(record.height), record.scale));
    if (record.anchors.empty()) {
        lines.emplace_back("- no anchors");
    } else {
        std::string anchors = "- anchors: ";
        for (std::size_t i = 0; i < record.anchors.size(); ++i) {
            if (i > 0) anchors.append("; ");
            anchors.append(format_anchor(record.anchors[i]));
        }
        lines.push_back(std::move(anchors));
    }
    // The record's size above is its own value with its scale, while this rectangle is the solved
    // place on screen. Without one, the agent is told so outright.
    if (solved) {
        lines.push_back(fmt::format("- on screen at {}, {}, {} × {}", whole_number(solved->left),
                                    whole_number(solved->top), whole_number(solved->width),
                                    whole_number(solved->height)));
    } else {
        lines.emplace_back("- not on screen");
    }
    if (!record.events.empty()) lines.push_back(fmt::format("- events: {}", fmt::join(record.events, ", ")));
    if (!record.scripts.empty()) lines.push_back(fmt::format("- scripts: {}", fmt::join(record.scripts, ", ")));
    if (record.text) lines.push_back(fmt::format("- text: \"{}\"", *record.text));
    if (texture) lines.push_back(fmt::format("- texture: {}", *texture));
    if (!children.empty()) {
        // Only the first kDescribedChildren names are listed and the rest are counted, which keeps
        // the line short for a frame with many children.
        const std::size_t shown = std::min(children.size(), kDescribedChildren);
        std::string line = fmt::format("- children: {}", fmt::join(children.begin(), children.begin() + shown, ", "));
        if (children.size() > shown) line.append(fmt::format(" and {} more", children.size() - shown));
        lines.push_back(std::move(line));
    }
    return fmt::format("{}\n\n", fmt::join(lines, "\n"));
}

std::string format_crash_locals(const std::optional<std::string>& message, const std::vector<lua::CapturedFrame>& frames) {
    std::string out = "```\n";
    if (message) out.append(unicode::trim(*message)).append("\n");
    for (const lua::CapturedFrame& frame : frames) {
        // Frames with no line, C functions and sources that contain "SKV_ right after a quote are
        // left out. The printed number is the captured index, so the listing can have gaps.
        if (frame.line == 0 || frame.source.starts_with("[C]") || frame.source.find("\"SKV_") != std::string::npos)
            continue;
        out.append("#").append(std::to_string(frame.index)).append(" ").append(frame.function_name).append(" ");
        out.append(frame.source).append(":").append(std::to_string(frame.line));
        if (!frame.context.empty()) out.append(" (").append(frame.context).append(")");
        out.append("\n");
        std::size_t shown = 0;
        const std::size_t total = frame.locals.size() + frame.upvalues.size();
        // Locals and upvalues share one allowance of 20 per frame, locals first. With 15 locals
        // and 10 upvalues, all the locals and 5 upvalues are printed, then "5 more". The break
        // leaves only the inner loop, but shown stays at 20, so the upvalue pass stops at once.
        for (const auto& [kind, list] : {std::pair{"local", &frame.locals}, std::pair{"upvalue", &frame.upvalues}}) {
            for (const lua::CapturedVariable& variable : *list) {
                if (shown == 20) break;
                ++shown;
                std::string value = variable.value;
                const auto chars = characters(value);
                // A long value is cut to 120 characters in the copy, and the captured variable
                // stays as it was.
                if (chars.size() > 120) value = join(chars, 0, 120) + "…";
                out.append("    ").append(kind).append(" ").append(variable.name).append(" = ").append(value);
                out.append(" (").append(variable.type).append(")");
                if (variable.is_nil) out.append("  <- the nil that caused it");
                out.append("\n");
            }
        }
        if (total > 20) out.append("    … ").append(std::to_string(total - 20)).append(" more\n");
    }
    out.append("```");
    return out;
}

std::string build_fix_crash_prompt(const std::optional<std::string>& message, const std::vector<lua::CapturedFrame>& frames) {
    return "Fix this crash SKV captured, with its stack and each frame's locals. " + std::string(kFixInstruction) + "\n\n" +
           format_crash_locals(message, frames);
}

std::string build_fix_error_prompt(std::string_view error, std::uint64_t occurrences) {
    std::string out = "Fix this script error from SKV's dev log.";
    // The count is given only from two on, since a single occurrence adds nothing.
    if (occurrences >= 2) out.append(" It happened ").append(std::to_string(occurrences)).append(" times.");
    out.append(" ").append(kFixInstruction).append("\n\n```\n").append(unicode::trim(error)).append("\n```");
    return out;
}

// Appends one row per finding and leaves rows already in the array alone. The limit counts the
// findings of this call, not the size of the array.
void serialize_global_finding(const std::vector<ConflictRecord>& findings, std::uint64_t limit, JsonArray& rows) {
    // Where the world marks a global set through _G on purpose.
    static constexpr std::string_view kDeliberateMark = "(set through _G: a global on purpose)";
    for (std::size_t i = 0; i < findings.size() && i < limit; ++i) {
        const ConflictRecord& record = findings[i];
        JsonObject row;
        switch (record.finding.kind()) {
            case ConflictFinding::Kind::CleanUpgrade:
                row.set("finding", "clean_upgrade");
                break;
            case ConflictFinding::Kind::SilentHashMismatch:
                row.set("finding", "hash_mismatch");
                row.set("offending_addon",
                        std::get<ConflictFinding::SilentHashMismatch>(record.finding.value).offending_addon);
                break;
            case ConflictFinding::Kind::GlobalPollution: {
                const std::string_view location =
                    std::get<ConflictFinding::GlobalPollution>(record.finding.value).source_location;
                // The mark at the end of the location decides the kind and is then removed with
                // the space before it, so "Core.lua:12" followed by the mark gives
                // "deliberate_global" at "Core.lua:12".
                if (location.ends_with(kDeliberateMark)) {
                    row.set("finding", "deliberate_global");
                    row.set("location", std::string(unicode::trim_end(
                                            location.substr(0, location.size() - kDeliberateMark.size()))));
                } else {
                    row.set("finding", "global_leak");
                    row.set("location", std::string(location));
                }
                break;
            }
        }
        // The key is set even when no minor version is known, so rows of every kind have it.
        row.set("minor_version", record.minor_version ? JsonValue(*record.minor_version) : JsonValue());
        JsonArray shadowed;
        for (const std::string& addon : record.shadowed_addons) shadowed.emplace_back(addon);
        row.set("shadowed", JsonValue(std::move(shadowed)));
        row.set("symbol", record.symbol_or_library);
        row.set("winner", record.active_winner_addon);
        rows.emplace_back(std::move(row));
    }
}

}  // namespace skv
