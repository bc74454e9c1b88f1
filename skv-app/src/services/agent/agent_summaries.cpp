#include "skv/app/agent/agent_summaries.h"

#include "agent/agent_json.h"
#include "skv/app/agent/claude_stream.h"
#include "skv/core/unicode_text.h"

namespace skv {

std::string shorten_tool_text(std::string_view text) {
    std::size_t offset = 0;
    std::size_t chars = 0;
    while (offset < text.size() && chars < kToolTextChars) {
        offset = unicode::next_char_offset(text, offset);
        ++chars;
    }
    if (offset >= text.size()) return std::string(text);
    std::size_t cut = 0;
    for (std::size_t rest = offset; rest < text.size(); rest = unicode::next_char_offset(text, rest)) ++cut;
    return std::string(text.substr(0, offset)) + "\n… " + std::to_string(cut) + " more characters";
}

std::string tool_action_title(std::string_view tool_name) {
    static const std::pair<std::string_view, std::string_view> titles[] = {
        {"reload", "Reload the addon"},
        {"run_tests", "Reload the addon and run its tests"},
        {"run_lua", "Run Lua in the addon's runtime"},
        {"scenario", "Load or save a scenario profile"},
        {"set_world", "Change the world state"},
        {"fire_event", "Fire a game event"},
        {"set_loadout", "Change the addon loadout and reload"},
        {"blizzard_ui", "Turn Blizzard's UI on or off and reload"},
        {"receive_chat", "Send the addon a chat message"},
        {"slash_command", "Run a slash command"},
        {"set_client_target", "Switch the game client and reload"},
        {"receive_addon_message", "Send the addon an addon message"},
    };
    for (const auto& [name, title] : titles)
        if (name == tool_name) return std::string(title);
    return "Run SKV's " + std::string(tool_name);
}

}  // namespace skv

namespace skv {

namespace {

std::string normalised_name(const std::string& name) {
    return name.size() > 9 && name.starts_with("mcp__skv__") ? name.substr(10) : name;
}

std::string counted(std::size_t count, std::string_view singular, std::string_view plural) {
    std::string out = std::to_string(count);
    out.push_back(' ');
    out.append(count == 1 ? singular : plural);
    return out;
}

std::optional<std::string> step_file(const ToolCall& call) {
    if (!call.input) return std::nullopt;
    const auto input = agent_json::parse_line(*call.input);
    if (!input || !input->is_object()) return std::nullopt;
    for (const char* key : {"file_path", "path", "notebook_path"}) {
        const JsonValue* value = input->as_object().find(key);
        if (!value || !value->is_string()) continue;
        std::string_view path = value->as_string();
        while (path.ends_with('/') || path.ends_with('\\')) path.remove_suffix(1);
        const std::size_t slash = path.find_last_of("/\\");
        const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (last.empty() || last == "." || last == "..") return std::nullopt;
        return std::string(last);
    }
    return std::nullopt;
}

std::string running_status(const ToolCall& step) {
    const std::string name = normalised_name(step.name);
    const std::optional<std::string> file = step_file(step);
    auto with_file = [&](const char* verb) { return file ? std::string(verb) + " " + *file : std::string(verb); };
    if (name == "Read") return with_file("Reading");
    if (name == "Edit" || name == "Write" || name == "MultiEdit" || name == "NotebookEdit") return with_file("Editing");
    if (name == "open_file") return with_file("Opening");
    static const std::pair<std::string_view, std::string_view> fixed[] = {
        {"Glob", "Searching the files"}, {"Grep", "Searching the files"}, {"TodoWrite", "Planning"},
        {"run_tests", "Running the tests"}, {"reload", "Reloading the addon"}, {"dev_log", "Reading the dev log"},
        {"run_lua", "Running Lua"}, {"slash_command", "Running a slash command"}, {"fire_event", "Firing an event"},
        {"api_docs", "Looking up the API"}, {"frame_info", "Looking at a frame"}, {"set_world", "Changing the world"},
        {"scenario", "Using a scenario"}, {"receive_chat", "Sending a chat message"},
        {"receive_addon_message", "Sending an addon message"}, {"set_loadout", "Changing the loadout"},
        {"set_client_target", "Switching the client"}, {"blizzard_ui", "Switching Blizzard's UI"},
        {"profiler", "Reading the profiler"}, {"conflicts", "Reading the conflicts"},
        {"comms", "Reading the addon messages"}, {"saved_variables", "Reading the SavedVariables"},
        {"screenshot", "Looking at the game screen"}, {"headless_check", "Checking the frame tree"},
        {"unsaved_files", "Reading the unsaved files"}};
    for (const auto& [tool, status] : fixed)
        if (tool == name) return std::string(status);
    return step.label;
}

std::string ascii_upper_first(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        out.push_back(i == 0 && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return out;
}

}  // namespace

std::string summarize_agent_turn(const std::vector<TranscriptEntry>& steps, bool running) {
    std::vector<const ToolCall*> calls;
    for (const TranscriptEntry& entry : steps)
        if (entry.kind == TranscriptEntry::Kind::Tool) calls.push_back(&entry.tool);
    if (running) {
        if (calls.empty()) return {};
        const ToolCall* current = calls.back();
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (!(*it)->output) {
                current = *it;
                break;
            }
        const std::string status = running_status(*current);
        return calls.size() == 1 ? status : status + " · " + std::to_string(calls.size()) + " steps";
    }
    std::size_t reads = 0, searches = 0, edits = 0, reloads = 0, tests = 0, others = 0, failed = 0;
    for (const ToolCall* call : calls) {
        const std::string name = normalised_name(call->name);
        if (name == "Read") ++reads;
        else if (name == "Glob" || name == "Grep") ++searches;
        else if (name == "Edit" || name == "Write" || name == "MultiEdit" || name == "NotebookEdit") ++edits;
        else if (name == "reload") ++reloads;
        else if (name == "run_tests") ++tests;
        else ++others;
        if (call->is_error) ++failed;
    }
    std::vector<std::string> pieces;
    if (reads) pieces.push_back(std::string("read ").append(counted(reads, "file", "files")));
    if (searches) pieces.push_back(counted(searches, "search", "searches"));
    if (edits) pieces.push_back(counted(edits, "edit", "edits"));
    if (reloads) pieces.push_back(reloads == 1 ? "reloaded" : "reloaded " + std::to_string(reloads) + " times");
    if (tests) pieces.push_back(tests == 1 ? "ran the tests" : "ran the tests " + std::to_string(tests) + " times");
    if (others) {
        const bool only_others = others == calls.size();
        pieces.push_back(counted(others, only_others ? "step" : "other step", only_others ? "steps" : "other steps"));
    }
    if (failed) pieces.push_back(counted(failed, "failed", "failed"));
    std::string line;
    for (const std::string& piece : pieces) {
        if (!line.empty()) line.append(", ");
        line.append(piece);
    }
    return ascii_upper_first(line);
}

std::string export_chat_markdown(const std::vector<TranscriptEntry>& entries) {
    std::string out = "# Agent panel chat\n";
    auto trimmed = [](std::string_view text) { return std::string(unicode::trim_end(text)); };
    for (const TranscriptEntry& entry : entries) {
        switch (entry.kind) {
        case TranscriptEntry::Kind::User: out += "\n## You\n\n" + trimmed(entry.text) + "\n"; break;
        case TranscriptEntry::Kind::Assistant: out += "\n## Agent\n\n" + trimmed(entry.text) + "\n"; break;
        case TranscriptEntry::Kind::Tool:
            out += "\n**Tool:** " + entry.tool.label + (entry.tool.is_error ? " (failed)" : "") + "\n";
            for (const auto& [word, text] : {std::pair{"Gave it", &entry.tool.input}, std::pair{"It returned", &entry.tool.output}})
                if (*text) out.append("\n").append(word).append(":\n\n```\n").append(trimmed(**text)).append("\n```\n");
            break;
        case TranscriptEntry::Kind::Notice: {
            out += "\n";
            std::string_view text = entry.text;
            while (!text.empty()) {
                std::size_t end = text.find('\n');
                std::string_view line = text.substr(0, end);
                if (line.ends_with('\r')) line.remove_suffix(1);
                out += "> " + std::string(line) + "\n";
                if (end == std::string_view::npos) break;
                text.remove_prefix(end + 1);
            }
            break;
        }
        case TranscriptEntry::Kind::Usage: out += "\n_" + usage_note(entry.usage) + "_\n"; break;
        }
    }
    return out;
}

}  // namespace skv
