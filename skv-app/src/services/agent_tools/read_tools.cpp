// The tools that read the runtime's state, and the two that need the window.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <compare>

#include <fmt/format.h>

#include "agent_tools/tool_handlers.h"
#include "skv/app/agent/agent_context.h"
#include "skv/app/agent/agent_file_rules.h"
#include "skv/app/agent_tools/json_rpc.h"
#include "skv/app/agent_tools/mcp_tool_catalog.h"
#include "skv/app/agent_tools/tool_args.h"
#include "skv/app/agent_tools/tool_dispatch.h"
#include "skv/app/devlog/profiler_order.h"
#include "skv/app/settings/record_files.h"
#include "skv/core/long_paths.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace {

// The code view opens no file this large, so longer files are not read to count their lines.
constexpr std::uintmax_t kMaxCountedFileBytes = 4 * 1024 * 1024;

// Rounds to two decimals for the JSON answers: 3.14159 becomes 314.159, rounds to 314 and comes
// back as 3.14. Sorting and sums below use the unrounded values.
double r2(double value) { return std::round(value * 100.0) / 100.0; }

// Uses the total order over doubles, in which even NaN has a fixed place. Plain < would make NaN
// look equal to everything, which breaks the strict weak ordering a sort's comparator must keep.
bool float_less(double a, double b) { return std::strong_order(a, b) < 0; }

// Keeps "no count" apart from a count of 0: a missing count becomes a default JsonValue, a present
// one its number.
JsonValue optional_count(const std::optional<std::uint64_t>& count) {
    return count ? JsonValue(*count) : JsonValue();
}

// Lines of a text: its line feeds, plus one when text follows the last; an empty text is one line.
std::uint64_t line_count(std::string_view text) {
    // "a\nb" has one feed and text after it, so 2 lines; "a\nb\n" has two feeds and nothing after
    // them, so also 2.
    const auto feeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    // Has to come before the next line, because back() on an empty view is undefined.
    if (text.empty()) return 1;
    return feeds + (text.back() == '\n' ? 0 : 1);
}

}  // namespace

std::string screenshot_unavailable_text(bool has_window) {
    constexpr std::string_view kWindowText =
        "The game screen isn't on screen in SKV's window (the code view fills the center, or the canvas is "
        "scrolled out of view). Ask the user to show the Game UI, then try again; frame_info works either way.";
    constexpr std::string_view kHeadlessText =
        "This SKV runs without a window (--mcp), so nothing is drawn to take a picture of. Use frame_info to see "
        "where a frame is and whether it's shown.";
    return std::string(has_window ? kWindowText : kHeadlessText);
}

// Turns a path given by a caller into a regular file inside the workspace, or into an error text
// that can be shown as it is. The steps depend on their order: both paths are made canonical
// first, because the containment test compares them and the relative name is cut from them.
Result<WorkspaceFile, std::string> resolve_workspace_file(std::string_view workspace, std::string_view path) {
    namespace fs = std::filesystem;
    const std::string folder_text = trimmed(workspace);
    if (folder_text.empty()) {
        return unexpected(std::string("No workspace addon: start SKV with --workspace <addon folder>, or pick one in the app"));
    }
    // With an error_code the filesystem calls report failure through it instead of throwing, so
    // each one becomes a returned message.
    std::error_code error;
    // canonical resolves links and ".." and fails when the folder doesn't exist. The file below
    // gets the same treatment, so a workspace that is itself reached through a link still matches
    // its own files.
    const fs::path folder = fs::canonical(path_from_utf8(folder_text), error);
    if (error) {
        return unexpected(fmt::format("The workspace folder {} can't be read: {}", folder_text,
                                      path_error_message(path_from_utf8(folder_text), error)));
    }
    std::string relative_text(path);
    // Accepts either kind of slash: "Libs\Core.lua" is looked up as "Libs/Core.lua", also on
    // platforms where a backslash is an ordinary character in a name.
    std::replace(relative_text.begin(), relative_text.end(), '\\', '/');
    // Joining an absolute path replaces the folder altogether, and "../" can climb out of it.
    // Neither is refused here; canonical only yields the real location, and the containment test
    // that follows judges it.
    const fs::path file = fs::canonical(folder / path_from_utf8(relative_text), error);
    if (error) return unexpected(fmt::format("There's no file {} in the workspace", path));
    // Component by component: a sibling folder whose name merely begins with
    // the workspace's name is not inside it.
    if (!path_is_inside(file, folder)) return unexpected(fmt::format("{} isn't inside the workspace folder", path));
    if (!fs::is_regular_file(file, error)) return unexpected(fmt::format("{} is a folder, not a file", path));
    // The relative name comes from the resolved file, so for a linked file it can differ from the
    // path that was asked for. Callers use it in answers and messages.
    return WorkspaceFile{file, generic_utf8_of_path(file.lexically_relative(folder))};
}

namespace tools {

// Trims before testing for emptiness, so a name of nothing but blanks is refused instead of being
// passed on as a search that has no text.
ToolOutcome api_docs(ToolHost& host, const JsonValue& args) {
    const std::string name = trimmed(SKV_TRY(required_string_arg(args, "name")));
    if (name.empty()) return unexpected(std::string("`name` is empty: give a full name or part of one"));
    return host.api_docs(name, count_arg(args, "limit", 50));
}

ToolOutcome frame_info(ToolHost& host, const JsonValue& args) {
    const std::string name = trimmed(SKV_TRY(required_string_arg(args, "name")));
    if (name.empty()) return unexpected(std::string("`name` is empty: give a frame's id or part of one"));
    return host.frame_info(name, count_arg(args, "limit", 50));
}

// Answers with two independent lists, CPU and memory per addon and timings per handler. `sort` and
// `descending` shape only the handler list; the addon list has a fixed order. `limit` applies to
// each list separately, so the default of 50 allows up to 50 rows in both.
ToolOutcome profiler(ToolHost& host, const JsonValue& args) {
    host.pump_vm();
    ProfilerColumn column = ProfilerColumn::Total;
    // A `sort` that is missing or isn't a string leaves the Total column in place; only a string
    // that names no column is an error.
    if (const JsonValue* sort = tool_arg(args, "sort"); sort != nullptr && sort->is_string()) {
        static constexpr std::pair<std::string_view, ProfilerColumn> kColumns[] = {
            {"handler", ProfilerColumn::Handler}, {"calls", ProfilerColumn::Calls},
            {"total", ProfilerColumn::Total},     {"avg", ProfilerColumn::Avg},
            {"peak", ProfilerColumn::Peak},       {"mem_delta", ProfilerColumn::MemDelta}};
        const auto* found = std::find_if(std::begin(kColumns), std::end(kColumns),
                                         [&](const auto& entry) { return entry.first == sort->as_string(); });
        if (found == std::end(kColumns)) {
            return unexpected(fmt::format("`sort` is handler, calls, total, avg, peak, or mem_delta, not {}",
                                          quoted_text(sort->as_string())));
        }
        column = found->second;
    }
    // The default direction depends on the column: numbers start with the largest, while handler
    // names run in ascending order. An explicit `descending` overrides both.
    const bool descending = bool_arg(args, "descending").value_or(column != ProfilerColumn::Handler);
    const bool include_blizzard = bool_arg(args, "include_blizzard").value_or(false);
    const std::uint64_t limit = count_arg(args, "limit", 50);

    std::vector<std::string> names = host.loaded_addon_names();
    if (include_blizzard) blizzard_addon_names(names, host.addon_entries());
    // The usage query and the row builder take the same list of names, so any change to that list
    // has to happen before this line.
    std::vector<ProfilerAddonRow> rows = addon_usage_rows(names, host.addon_cpu_memory_usage(names));
    std::stable_sort(rows.begin(), rows.end(), [](const ProfilerAddonRow& a, const ProfilerAddonRow& b) {
        // The arguments are swapped to put the highest CPU time first. Equality is tested with the
        // same ordering that float_less uses, so the two can't disagree and the name decides only
        // real ties.
        if (std::strong_order(a.cpu_ms, b.cpu_ms) != 0) return float_less(b.cpu_ms, a.cpu_ms);
        return a.name < b.name;
    });
    JsonArray addons;
    for (std::size_t i = 0; i < rows.size() && i < limit; ++i) {
        JsonObject row;
        row.set("addon", rows[i].name);
        row.set("cpu_ms", r2(rows[i].cpu_ms));
        row.set("memory_kb", r2(rows[i].memory_kb));
        addons.emplace_back(std::move(row));
    }
    // The sizes are unsigned, so the comparison guards the subtraction: 60 rows with a limit of 50
    // leave out 10, while 30 rows give 0 instead of wrapping to a huge number.
    const std::uint64_t addons_left_out = rows.size() > limit ? rows.size() - limit : 0;

    std::vector<CpuProfileRow> profile = host.cpu_profile();
    double grand_total = 0.0;
    // Summed over the whole profile before the limit cuts it, so shares stay relative to all
    // handlers and those of a shortened list can add up to less than 1.
    for (const CpuProfileRow& row : profile) grand_total += row.total_ms;
    profile = sort_profiler_rows(std::move(profile), column, descending);
    JsonArray handlers;
    for (std::size_t i = 0; i < profile.size() && i < limit; ++i) {
        const CpuProfileRow& entry = profile[i];
        JsonObject row;
        row.set("avg_ms", r2(average_call_ms(entry)));
        row.set("calls", entry.calls);
        row.set("handler", entry.name);
        row.set("mem_delta_kb", r2(entry.mem_delta_kb));
        row.set("peak_ms", r2(entry.peak_ms));
        // A fraction, not a percentage: 25 ms of a 200 ms total is 0.125, reported as 0.13. With
        // no time recorded the share is 0, which avoids dividing zero by zero.
        row.set("share", grand_total > 0.0 ? r2(entry.total_ms / grand_total) : 0.0);
        row.set("total_ms", r2(entry.total_ms));
        handlers.emplace_back(std::move(row));
    }
    JsonObject answer;
    answer.set("addons", JsonValue(std::move(addons)));
    answer.set("addons_left_out", addons_left_out);
    answer.set("handlers", JsonValue(std::move(handlers)));
    answer.set("handlers_left_out", profile.size() > limit ? profile.size() - limit : std::uint64_t{0});
    answer.set("last_load", host.last_load_timings().value_or(JsonValue()));
    return JsonValue(std::move(answer));
}

// The count left out comes from the full list of findings, not from the rows written: 230 findings
// with the default limit of 200 report 30.
ToolOutcome conflicts(ToolHost& host, const JsonValue& args) {
    host.pump_vm();
    const std::uint64_t limit = count_arg(args, "limit", 200);
    const std::vector<ConflictRecord> findings = host.conflict_findings();
    JsonArray rows;
    serialize_global_finding(findings, limit, rows);
    JsonObject answer;
    answer.set("rows", JsonValue(std::move(rows)));
    answer.set("rows_left_out", findings.size() > limit ? findings.size() - limit : std::uint64_t{0});
    return JsonValue(std::move(answer));
}

// Lets a caller follow the message log in steps. Each message has a mark, its index plus the
// host's dropped count, and `next` is the mark the next new message will get. Passing `next` back
// as `since` continues from there.
ToolOutcome comms(ToolHost& host, const JsonValue& args) {
    host.pump_vm();
    // Empty means no filter. That covers a missing `direction`, one that isn't a string, and
    // "all", which passes the checks below without setting anything.
    std::optional<CommsDirection> only;
    if (const JsonValue* direction = tool_arg(args, "direction"); direction != nullptr && direction->is_string()) {
        const std::string& text = direction->as_string();
        if (text == "sent") {
            only = CommsDirection::Sent;
        } else if (text == "received") {
            only = CommsDirection::Received;
        } else if (text == "dropped") {
            only = CommsDirection::Dropped;
        } else if (text != "all") {
            return unexpected(fmt::format("`direction` is all, sent, received, or dropped, not {}", quoted_text(text)));
        }
    }
    const std::uint64_t limit = count_arg(args, "limit", 200);
    const std::vector<CommsRecord> log = host.comms_log();
    const std::uint64_t dropped = host.comms_dropped();
    std::size_t start = 0;
    // Turns a mark back into an index. With 100 dropped and 50 in the log the marks are 100 to
    // 149: since 120 starts at index 20, since 90 starts at 0, and since 999 is clamped to 50,
    // which returns no messages. Testing against dropped first keeps the unsigned subtraction from
    // wrapping.
    if (const std::optional<std::uint64_t> since = mark_arg(args, "since"); since && *since > dropped) {
        start = static_cast<std::size_t>(std::min<std::uint64_t>(*since - dropped, log.size()));
    }
    // Holds indexes and not copies of the records, because a message's mark is computed from its
    // place in the whole log, not from its place among the filtered ones.
    std::vector<std::size_t> kept;
    for (std::size_t i = start; i < log.size(); ++i) {
        if (!only || log[i].direction == *only) kept.push_back(i);
    }
    std::uint64_t left_out = 0;
    if (kept.size() > limit) {
        left_out = kept.size() - limit;
        // Cuts from the front, so the newest messages survive: of 250 matches with a limit of 200,
        // the first 50 go.
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(left_out));
    }
    JsonArray messages;
    for (std::size_t i : kept) {
        const CommsRecord& entry = log[i];
        // Indexed by the enum's numeric value, so the words must stay in the order of
        // CommsDirection's enumerators, numbered from 0.
        static constexpr std::string_view kDirections[] = {"sent", "received", "dropped"};
        JsonObject message;
        message.set("channel", entry.channel);
        message.set("direction", kDirections[static_cast<int>(entry.direction)]);
        message.set("mark", dropped + i);
        message.set("payload", entry.payload);
        message.set("prefix", entry.prefix);
        if (entry.reason) message.set("reason", *entry.reason);
        message.set("sender", entry.sender);
        if (!entry.target.empty()) message.set("target", entry.target);
        message.set("time", entry.time);
        messages.emplace_back(std::move(message));
    }
    JsonArray prefixes;
    for (std::string& prefix : host.registered_addon_message_prefixes()) prefixes.emplace_back(std::move(prefix));
    JsonObject answer;
    answer.set("dropped", dropped);
    answer.set("messages", JsonValue(std::move(messages)));
    // Counts the whole log, whatever the filter and limit removed. A caller who continues from
    // here therefore doesn't get the older messages that were left out of this answer.
    answer.set("next", dropped + log.size());
    answer.set("older_messages_left_out", left_out);
    answer.set("registered_prefixes", JsonValue(std::move(prefixes)));
    return JsonValue(std::move(answer));
}

// Works in two modes. Without a variable name it lists each declared variable with its type and
// size but not its contents; with one it reads that variable, or the value at `path` inside it,
// and returns the text up to the character limit.
ToolOutcome saved_variables(ToolHost& host, const JsonValue& args) {
    const std::optional<WorkspaceAddonInfo> addon = host.first_workspace_addon();
    if (!addon) return unexpected(no_workspace_addon_text(host));
    std::string variable;
    if (const JsonValue* value = tool_arg(args, "variable"); value != nullptr && value->is_string()) {
        variable = trimmed(value->as_string());
    }
    if (variable.empty()) {
        JsonArray variables;
        auto list = [&](const std::vector<std::string>& names, bool per_character) {
            for (const std::string& name : names) {
                JsonObject row;
                row.set("per_character", per_character);
                row.set("variable", name);
                // An empty key path reads the variable itself. A failed read becomes an `error` on
                // its own row, so one unreadable variable doesn't cost the caller the rest of the
                // list.
                Result<GlobalValueRead, std::string> read = host.read_global_path(name, {});
                if (!read) {
                    row.set("error", std::move(read).error());
                } else if (!read->value) {
                    row.set("type", "nil");
                } else {
                    row.set("chars", char_count(read->value->text));
                    row.set("entries", optional_count(read->value->entries));
                    row.set("type", read->value->type);
                }
                variables.emplace_back(std::move(row));
            }
        };
        list(addon->saved_variables, false);
        list(addon->saved_variables_per_character, true);
        JsonObject answer;
        answer.set("addon", addon->name);
        answer.set("variables", JsonValue(std::move(variables)));
        return JsonValue(std::move(answer));
    }

    const auto declared = [&](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), variable) != names.end();
    };
    // Only names declared in the addon's .toc get as far as the read, so this tool doesn't serve
    // arbitrary globals. The error lists the declared names from both lists to let the caller
    // correct the request.
    if (!declared(addon->saved_variables) && !declared(addon->saved_variables_per_character)) {
        std::vector<std::string> all = addon->saved_variables;
        all.insert(all.end(), addon->saved_variables_per_character.begin(), addon->saved_variables_per_character.end());
        return unexpected(fmt::format("{}'s .toc doesn't declare a SavedVariable {}: it declares [{}]", addon->name,
                                      quoted_text(variable), fmt::join(all, ", ")));
    }
    // Stays empty when `path` is missing or null, and the read then returns the whole variable.
    std::vector<GlobalPathKey> keys;
    const JsonValue* path = tool_arg(args, "path");
    if (path != nullptr && !path->is_null()) {
        if (!path->is_array()) {
            return unexpected(std::string(
                "`path` is an array of keys, strings or numbers: [\"profiles\", \"Default\", 1]"));
        }
        for (const JsonValue& key : path->as_array()) {
            // Strings and numbers are kept apart because Lua tables do the same: the key "1" and
            // the key 1 are different entries.
            if (key.is_string()) {
                keys.emplace_back(key.as_string());
            } else if (key.is_number()) {
                keys.emplace_back(key.as_number());
            } else {
                return unexpected("A path's keys are strings or numbers, not " + compact_json_text(key));
            }
        }
    }
    const std::uint64_t max_chars = char_limit_arg(args);
    GlobalValueRead read = SKV_TRY(host.read_global_path(variable, keys));
    JsonObject answer;
    answer.set("path", path != nullptr ? *path : JsonValue(JsonArray{}));
    answer.set("variable", variable);
    // A nil value is a normal answer and not an error. It carries only path, variable and type, so
    // a reader must not expect `chars` or `value` here.
    if (!read.value) {
        answer.set("type", "nil");
        return JsonValue(std::move(answer));
    }
    const std::uint64_t chars = char_count(read.value->text);
    // Measures the full text, not the part returned: 5000 characters under a limit of 2000 give
    // chars 5000, truncated true and a value of the first 2000.
    answer.set("chars", chars);
    answer.set("entries", optional_count(read.value->entries));
    answer.set("truncated", chars > max_chars);
    answer.set("type", read.value->type);
    answer.set("value", first_chars(read.value->text, max_chars));
    return JsonValue(std::move(answer));
}

// Answers with an error in either case; whether there is a window only decides which explanation
// the caller reads.
ToolOutcome screenshot(ToolHost& host, const JsonValue&) {
    return unexpected(screenshot_unavailable_text(host.has_window()));
}

ToolOutcome headless_check(ToolHost& host, const JsonValue&) {
    // Done before the clock starts, so check_ms covers the layout pass alone.
    host.sync_frames_from_lua();
    const auto started = std::chrono::steady_clock::now();
    const FrameTreeSort sorted = host.layout_all_frames();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    JsonObject answer;
    answer.set("addons_loaded", host.count_enabled_addons());
    answer.set("check_ms", r2(ms));
    answer.set("client", host.mount_status_text());
    // The answer holds either frames_sorted or error, never both. A failed layout still returns a
    // normal answer with ok set to false, so the load timings and the client status reach the
    // caller too.
    if (sorted) {
        answer.set("frames_sorted", *sorted);
    } else {
        answer.set("error", sorted.error());
    }
    answer.set("last_load", host.last_load_timings().value_or(JsonValue()));
    answer.set("last_load_ms", r2(host.last_reload_ms()));
    answer.set("ok", sorted.has_value());
    answer.set("vm_generation", host.vm_generation());
    return JsonValue(std::move(answer));
}

// Checks run from the request outwards: first the arguments, then the window, the path, and last
// the line against the file's length. The code view is asked to change only when all of them pass.
ToolOutcome open_file(ToolHost& host, const JsonValue& args) {
    const std::string path = SKV_TRY(required_string_arg(args, "path"));
    std::optional<std::uint64_t> line;
    if (const JsonValue* value = tool_arg(args, "line"); value != nullptr && !value->is_null()) {
        // Testing the kind before the value refuses negative numbers and strings as well as 0. A
        // null line counts as not given.
        if (value->kind() != JsonValue::Kind::Unsigned || value->as_unsigned() == 0) {
            return unexpected(std::string("`line` counts from 1"));
        }
        line = value->as_unsigned();
    }
    if (!host.has_window()) {
        return unexpected(std::string("This SKV runs without a window (--mcp), so there's no code view to open a file "
                                      "in. Name the file and line in your answer instead."));
    }
    const WorkspaceFile file = SKV_TRY(resolve_workspace_file(host.workspace_path(), path));
    if (line) {
        if (const auto text = read_text_file(file.file, kMaxCountedFileBytes)) {
            const std::uint64_t count = line_count(*text);
            if (*line > count) {
                return unexpected(fmt::format("{} has {} lines, so there's no line {}", file.relative, count, *line));
            }
        }
    }
    const std::optional<bool> unsaved = host.show_file_line_in_code_view(file.file, line);
    // The optional itself signals success and the bool inside it reports unsaved changes, so a
    // contained false is a successful open of an unmodified file.
    if (!unsaved) return unexpected(fmt::format("SKV couldn't open {} in the code view: it may not be text", file.relative));
    JsonObject answer;
    answer.set("line", line ? JsonValue(*line) : JsonValue());
    answer.set("open", file.relative);
    answer.set("unsaved_changes", *unsaved);
    return JsonValue(std::move(answer));
}

ToolOutcome unsaved_files(ToolHost& host, const JsonValue& args) {
    const std::uint64_t max_chars = char_limit_arg(args);
    JsonArray files;
    if (host.has_window()) {
        for (const UnsavedTabView& tab : host.editor_tabs()) {
            // Unsaved is decided by comparing texts, so a tab whose edits were undone back to the
            // saved text isn't listed.
            if (tab.text == tab.saved_text) continue;
            const std::uint64_t chars = char_count(tab.text);
            JsonObject file;
            file.set("changed_on_disk", tab.changed_on_disk);
            file.set("chars", chars);
            file.set("path", tab.path);
            file.set("text", first_chars(tab.text, max_chars));
            file.set("truncated", chars > max_chars);
            files.emplace_back(std::move(file));
        }
    }
    std::string note;
    // Tells apart two reasons for an empty list, no window and no changes. This has to run before
    // `files` is moved into the answer, because files.empty() means nothing reliable afterwards.
    if (!host.has_window()) {
        note = "This SKV runs without a window (--mcp), so it has no code view and nothing unsaved.";
    } else if (files.empty()) {
        note = "The code view has no unsaved changes.";
    } else {
        note = "SKV refuses edits to these files until the user saves or discards their changes. changed_on_disk: the "
               "file also changed on disk since the user's last save.";
    }
    JsonObject answer;
    answer.set("files", JsonValue(std::move(files)));
    answer.set("note", std::move(note));
    return JsonValue(std::move(answer));
}

}  // namespace tools

}  // namespace skv
