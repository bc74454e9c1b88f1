#include "skv/app/loading/sandbox_saved_variables.h"

#include <set>
#include <vector>

#include <fmt/format.h>

#include "skv/app/settings/record_files.h"
#include "skv/core/ascii_text.h"
#include "skv/core/name_rules.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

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
        const std::string name = utf8_of_path(it->path().stem());
        if (!is_lua_name(name)) continue;
        if (auto text = read_text_file(it->path())) {
            // The writer ends each file with one line feed, which is not
            // part of the value: without this a value would grow a line
            // feed at every write.
            std::string value = std::move(text).value();
            if (value.ends_with('\n')) value.pop_back();
            loaded.variables[name] = std::move(value);
        } else {
            loaded.unreadable[name] = text.error().text();
        }
    }
    return loaded;
}

Result<std::uint64_t, std::string> write_saved_variables_folder(const std::map<std::string, std::string>& variables,
                                                                const fs::path& folder, std::set<std::string>& keep) {
    // Two names that differ only in letter case are one file where the file
    // system ignores case: neither is written rather than one silently
    // replacing the other.
    std::map<std::string, std::string> by_folded_name;
    for (const auto& [name, text] : variables) {
        if (!is_lua_name(name)) continue;
        auto [at, inserted] = by_folded_name.emplace(ascii::lowered(name), name);
        if (!inserted) {
            return unexpected(
                fmt::format("SKV didn't write the SavedVariables '{}' and '{}' to '{}': their file "
                            "names differ only in letter case.",
                            at->second, name, utf8_of_path(folder)));
        }
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return unexpected(
            fmt::format("SKV couldn't create the SavedVariables folder '{}': {}", utf8_of_path(folder), ec.message()));
    for (auto it = keep.begin(); it != keep.end();) {
        const fs::path file = folder / (*it + ".lua");
        fs::path kept = file;
        kept += ".invalid";
        std::error_code moved;
        fs::rename(file, kept, moved);
        if (moved && moved != std::errc::no_such_file_or_directory) {
            return unexpected(
                fmt::format("SKV couldn't keep '{}', which didn't load, as '{}' before writing over it: {}",
                            utf8_of_path(file), utf8_of_path(kept.filename()), moved.message()));
        }
        it = keep.erase(it);
    }
    std::uint64_t written = 0;
    for (const auto& [name, text] : variables) {
        if (!is_lua_name(name)) continue;
        auto result = write_file_atomically(folder / (name + ".lua"), text + "\n");
        if (!result) return unexpected(result.error().text());
        ++written;
    }
    // Stale files go only once every value is safely on disk, so a failed
    // write never leaves a variable with neither its old nor its new file.
    // A stale name equal to a stored one ignoring case is that stored
    // variable's own file where the file system ignores case.
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_lua_file(*it)) continue;
        const std::string stem = utf8_of_path(it->path().stem());
        if (!unicode::is_valid_utf8(stem) || by_folded_name.contains(ascii::lowered(stem))) continue;
        stale.push_back(it->path());
    }
    if (ec)
        return unexpected(
            fmt::format("SKV couldn't list the SavedVariables folder '{}': {}", utf8_of_path(folder), ec.message()));
    for (const fs::path& file : stale) {
        std::error_code removed;
        fs::remove(file, removed);
        if (removed) {
            return unexpected(fmt::format("SKV couldn't remove the stale SavedVariables file '{}': {}",
                                          utf8_of_path(file), removed.message()));
        }
    }
    return written;
}

}  // namespace skv
