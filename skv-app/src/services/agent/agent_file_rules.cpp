/*
 * Decides whether the agent may change a file with one of its editing tools, and returns either
 * the resolved path or a refusal in words. check_tool_request runs the whole sequence: it finds
 * the target, follows links, requires a place below the session's folder, turns down certain
 * settings names, and then looks for unsaved changes in the code view. Refusals go to the caller's
 * log lines and to the transcript, while an accepted request leaves the state as it was.
 */
#include "skv/app/agent/agent_file_rules.h"

#include <algorithm>
#include <system_error>

#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_prompts.h"
#include "platform/path_rules.h"
#include "skv/core/ascii_text.h"
#include "skv/core/long_paths.h"
#include "skv/core/utf8_path.h"

namespace fs = std::filesystem;

namespace skv {

namespace {

}  // namespace

// Works on the text alone, so nothing has to exist. A .. with nothing left to remove is dropped,
// which keeps the result under its root: /a/../../b becomes /b.
fs::path normalise_path(const fs::path& path) {
    std::vector<fs::path> kept;
    fs::path root = path.root_path();
    for (const fs::path& part : path.relative_path()) {
        if (part == ".") continue;
        if (part == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        if (part.empty()) continue;
        kept.push_back(part);
    }
    fs::path out = root;
    for (const fs::path& part : kept) out /= part;
    return out;
}

// fs::canonical needs an existing path, but Write may name a new file. Missing names are set aside
// from the end until a folder resolves, then put back in reverse: for /addon/new/x.lua with only
// /addon there, x.lua and new are set aside and joined on again as new/x.lua.
std::optional<fs::path> resolve_agent_path(const fs::path& path) {
    std::vector<fs::path> set_aside;
    fs::path current = path;
    for (;;) {
        std::error_code ec;
        fs::path canonical = fs::canonical(current, ec);
        if (!ec) {
            for (auto it = set_aside.rbegin(); it != set_aside.rend(); ++it) canonical /= *it;
            return canonical;
        }
        // Other errors, such as a folder that may not be read, give no path rather than a guess.
        if (ec != std::errc::no_such_file_or_directory) return std::nullopt;
        if (!current.has_filename() || !current.has_parent_path() || current.parent_path() == current) return std::nullopt;
        set_aside.push_back(current.filename());
        current = current.parent_path();
    }
}

// Compares whole components, so /addons/Foo2 isn't inside /addons/Foo. The folder itself doesn't
// count as inside either.
bool path_is_inside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    for (; p != path.end(); ++p)
        if (!p->empty()) return true;
    return false;
}

// Both paths are normalised as text first, so a/./b and a/x/../b match, and neither file has to
// exist.
bool paths_equal(const fs::path& a, const fs::path& b) {
    // The system's own rules: on Windows either slash separates and a drive
    // letter's case doesn't count.
    return platform::same_path_text(utf8_of_path(a.lexically_normal()), utf8_of_path(b.lexically_normal()),
                                    platform::kNativePathRules);
}

Result<fs::path, std::string> check_agent_file_access(const fs::path& folder, std::string_view tool_name,
                                                      const JsonValue& input) {
    const std::string tool(tool_name);
    if (tool != "Edit" && tool != "Write" && tool != "NotebookEdit")
        return unexpected("SKV's Agent panel doesn't allow " + tool + ".");
    const JsonValue* file = nullptr;
    if (input.is_object()) {
        file = input.as_object().find("file_path");
        if (!file) file = input.as_object().find("notebook_path");
    }
    if (!file || !file->is_string()) return unexpected("SKV couldn't tell which file " + tool + " changes.");
    const std::string& file_text = file->as_string();

    std::error_code ec;
    const fs::path canonical_folder = fs::canonical(folder, ec);
    if (ec) return unexpected("SKV couldn't read the addon's folder: " + path_error_message(folder, ec));

    const fs::path given = path_from_utf8(file_text);
    // Relative names start from the addon's folder, not from the directory SKV runs in.
    const fs::path requested = given.is_absolute() ? given : canonical_folder / given;
    const std::optional<fs::path> resolved = resolve_agent_path(normalise_path(requested));
    if (!resolved || !path_is_inside(*resolved, canonical_folder))
        return unexpected("SKV's Agent panel only edits files in the addon's folder (" + utf8_of_path(folder) + "); " +
                          file_text + " isn't in it.");
    const fs::path rest = resolved->lexically_relative(canonical_folder);
    // Each component is compared, so sub/.git/config is refused as well as .git at the top. Case
    // is ignored because some file systems open .GIT as .git.
    for (const fs::path& part : rest) {
        const std::string name = utf8_of_path(part);
        if (ascii::equals_ignoring_case(name, ".git") || ascii::equals_ignoring_case(name, ".mcp.json") || ascii::equals_ignoring_case(name, ".claude"))
            return unexpected("SKV's Agent panel doesn't change " + name +
                              ": it holds Claude Code's or git's settings, which can run commands. Tell the user what to "
                              "change there instead.");
    }
    return *resolved;
}

// The optional holds the refusal: an empty result means the edit may go on.
std::optional<std::string> check_unsaved_file(const AgentState& state, const fs::path& resolved,
                                              std::string_view tool_name) {
    const bool unsaved = std::any_of(state.unsaved_files.begin(), state.unsaved_files.end(),
                                     [&](const fs::path& file) { return paths_equal(file, resolved); });
    if (!unsaved) return std::nullopt;
    return "The user has unsaved changes to " + relative_display_path(state, resolved) + " in SKV's code view, so SKV "
           "didn't let " + std::string(tool_name) +
           " change it. Ask them to save or discard those changes (the unsaved_files tool shows them), then try again.";
}

Result<fs::path, std::string> check_tool_request(AgentState& state, std::string_view tool_name, const JsonValue& input,
                                                 std::vector<std::string>& lines) {
    // Records the refusal in both places before its text is moved into the result.
    auto refuse = [&](std::string refusal) -> Result<fs::path, std::string> {
        lines.push_back("Refused " + session_agent_display_name(state) + "'s " + std::string(tool_name) + ": " + refusal);
        state.transcript.push_back(TranscriptEntry::notice("Refused " + std::string(tool_name) + ": " + refusal));
        return unexpected(std::move(refusal));
    };
    // Has to come first, since the next check dereferences the folder.
    if (!state.session_folder) return refuse("SKV has no workspace for this session.");
    auto resolved = check_agent_file_access(*state.session_folder, tool_name, input);
    if (!resolved) return refuse(resolved.error());
    if (auto unsaved = check_unsaved_file(state, *resolved, tool_name)) return refuse(std::move(*unsaved));
    return resolved;
}

}  // namespace skv
