#include "skv/app/agent/claude_plugin.h"

#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "agent/agent_json.h"
#include "skv/app/agent/agent_guide.h"
#include "skv/app/common/app_version.h"
#include "skv/core/files.h"
#include "skv/core/utf8_path.h"

namespace fs = std::filesystem;

namespace skv {

namespace {

std::optional<std::string> read_text(const fs::path& file) {
    auto bytes = read_file_at_most(file, kMaxWholeFileBytes);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

Result<void, std::string> write_if_changed(const fs::path& file, const std::string& text) {
    if (read_text(file) == text) return {};
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return unexpected(ec.message());
    fs::path temporary = file;
    temporary.replace_extension("tmp");
    auto replaced = replace_file_bytes(file, text, {.temporary = temporary});
    if (!replaced) return unexpected(std::move(replaced.error().message));
    return {};
}

}  // namespace

std::string claude_plugin_manifest() {
    return agent_json::pretty(agent_json::object(
               {{"description",
                 "Skarvel's recipes for a World of Warcraft addon it runs: write tests, fix an error, reproduce a "
                 "situation, explain a noisy stub, profile, and set up CI."},
                {"name", "skv"},
                {"version", JsonValue(kSkvVersion)}})) +
           "\n";
}

Result<void, std::string> write_claude_plugin(const fs::path& folder) {
    std::vector<std::pair<fs::path, std::string>> files;
    files.emplace_back(fs::path(".claude-plugin") / "plugin.json", claude_plugin_manifest());
    for (const AgentDoc& doc : agent_docs())
        if (doc.path.starts_with("agent/"))
            files.emplace_back(path_from_utf8(doc.path.substr(6)), *agent_doc_text(doc.path, true));
    for (const auto& [relative, text] : files) {
        auto written = write_if_changed(folder / relative, text);
        if (!written) return written;
    }

    std::set<std::string> current;
    for (const GuideSkill& skill : list_agent_skills()) current.insert(skill.folder);
    std::error_code ec;
    fs::directory_iterator entries(folder / "skills", ec);
    if (ec) return {};
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : entries) {
        std::error_code entry_ec;
        if (current.contains(utf8_of_path(entry.path().filename()))) continue;
        if (entry.is_symlink(entry_ec) || entry_ec) continue;
        if (entry.is_directory(entry_ec) && !entry_ec) stale.push_back(entry.path());
    }
    for (const fs::path& path : stale) {
        fs::remove_all(path, ec);
        if (ec) return unexpected(ec.message());
    }
    return {};
}

}  // namespace skv
