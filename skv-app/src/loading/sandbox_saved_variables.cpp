#include "skv/app/loading/sandbox_saved_variables.h"

#include <set>

#include <fmt/format.h>

#include "skv/app/settings/record_files.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

bool is_identifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool is_lua_file(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.is_regular_file(ec) && entry.path().extension() == ".lua";
}

}  // namespace

SandboxSavedVariables load_sandbox_saved_variables(const fs::path& folder) {
    SandboxSavedVariables loaded;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_lua_file(*it)) continue;
        const std::string name = it->path().stem().string();
        if (!is_identifier(name)) continue;
        if (auto text = read_text_file(it->path())) {
            loaded.variables[name] = std::move(text).value();
        } else {
            loaded.unreadable[name] = text.error().text();
        }
    }
    return loaded;
}

Result<std::uint64_t, std::string> write_saved_variables_folder(const std::map<std::string, std::string>& variables,
                                                                const fs::path& folder, std::set<std::string>& keep) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return unexpected(ec.message());
    for (auto it = keep.begin(); it != keep.end();) {
        const fs::path file = folder / (*it + ".lua");
        fs::path kept = file;
        kept += ".invalid";
        std::error_code moved;
        fs::rename(file, kept, moved);
        if (moved && moved != std::errc::no_such_file_or_directory) {
            return unexpected(fmt::format("SKV couldn't keep '{}', which didn't load, as '{}' before writing over it: {}",
                                          file.string(), kept.filename().string(), moved.message()));
        }
        it = keep.erase(it);
    }
    std::set<std::string> kept;
    for (const auto& [name, text] : variables) {
        if (is_identifier(name)) kept.insert(name + ".lua");
    }
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_lua_file(*it) || kept.contains(it->path().filename().string())) continue;
        std::error_code removed;
        fs::remove(it->path(), removed);
    }
    if (ec) return unexpected(ec.message());
    std::uint64_t written = 0;
    for (const auto& [name, text] : variables) {
        if (!is_identifier(name)) continue;
        auto result = write_file_atomically(folder / (name + ".lua"), text);
        if (!result) return unexpected(result.error().text());
        ++written;
    }
    return written;
}

}  // namespace skv
