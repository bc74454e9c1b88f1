/*
 * Finds where an addon's Lua and XML sources mention documented API names and attaches those
 * places to the entries of an API diff. A scan walks the folder, reads each file and runs a
 * one-pass tokenizer that stores every hit under the token's text in one of three maps of a shared
 * index: identifiers, strings or methods. A hit holds a file number, not a path, so hits only make
 * sense together with the index whose file list they were recorded against. Attaching is then a
 * matter of look-ups, except that a structure is found through the functions and events that carry
 * it.
 */
#include "skv/app/patch_report/addon_use_scan.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "skv/app/patch_report/api_doc_diff.h"
#include "skv/core/ascii_text.h"
#include "skv/core/files.h"
#include "skv/core/name_rules.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// Selects the tokenizer's number branch, which takes a literal such as 0xFF whole, so that "xFF"
// isn't recorded as a name.
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

using unicode::ends_with;

// The number of '=' from `pos` on.
std::size_t equals_run(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && text[end] == '=') ++end;
    return end - pos;
}

// The level of a long bracket opening at `pos` ('[', '='..., '['), if one does.
std::optional<std::size_t> long_bracket_level(std::string_view text, std::size_t pos) {
    if (pos >= text.size() || text[pos] != '[') return std::nullopt;
    // For "[==[" the run starts at 1 and is 2 long, so the second bracket is expected at 3 and the
    // level is 2. "[[" is level 0, which is a real level and differs from nullopt.
    const std::size_t level = equals_run(text, pos + 1);
    const std::size_t second = pos + 1 + level;
    if (second < text.size() && text[second] == '[') return level;
    return std::nullopt;
}

// Only regular files are read: opening a named pipe that an addon folder
// happens to hold would block the scan for good.
std::optional<std::string> read_source_file(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || ec) return std::nullopt;
    auto bytes = read_file_at_most(path, kMaxScannedFileBytes);
    // A failed read looks the same as a file that isn't regular: the caller leaves the file out of
    // the index and the count.
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// The name a report shows: relative to the addon folder, with forward slashes. With the folder
// "a/B", the path "a/B/core/x.lua" becomes "core/x.lua". A path that doesn't start with the
// folder's text is kept whole.
std::string file_text_of(const fs::path& path, const fs::path& folder) {
    const std::string whole_text = utf8_of_path(path);
    const std::string prefix_text = utf8_of_path(folder);
    std::string_view whole = whole_text;
    std::string_view prefix = prefix_text;
    std::string_view rest = whole;
    if (!prefix.empty() && whole.substr(0, prefix.size()) == prefix) {
        rest = whole.substr(prefix.size());
        while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
    }
    std::string text = unicode::utf8_lossy(rest);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Appends and never clears, so that a structure's carriers can be gathered into one list. An
// unknown token adds nothing.
void append_sites(std::vector<UseSite>& out, const UseMap& map, std::string_view token) {
    auto found = map.find(token);
    if (found != map.end()) out.insert(out.end(), found->second.begin(), found->second.end());
}

// The uses of a documented function or event, found as the addon writes it.
void append_uses_of_name(std::vector<UseSite>& out, const UseIndex& index, ApiKind kind, std::string_view name) {
    switch (kind) {
        case ApiKind::Function:
            // The tokenizer stores only the part after the ':' of a method call, since the
            // object's type can't be known from the text. "Frame:Show" is therefore looked up as
            // "Show" and matches that call on any object, while "C_Item.GetName" is looked up
            // whole.
            if (name.find(':') != std::string_view::npos) {
                append_sites(out, index.methods, api_base_name(name));
            } else {
                append_sites(out, index.identifiers, name);
            }
            return;
        case ApiKind::Event:
            // Addon code names an event in a quoted string, so only the string map is asked.
            append_sites(out, index.strings, name);
            return;
        case ApiKind::Enum:
        case ApiKind::Constant:
            append_sites(out, index.identifiers, name);
            return;
        // A structure has no token of its own in the index; attach_api_uses goes through its
        // carriers instead.
        case ApiKind::Structure:
            return;
    }
}

// Each site's file number indexes index.files unchecked, so the sites must come from this same
// index.
std::vector<ApiUse> to_api_uses(const UseIndex& index, const std::vector<UseSite>& sites) {
    std::vector<ApiUse> uses;
    uses.reserve(sites.size());
    for (const UseSite& site : sites) uses.push_back({index.files[site.file], site.line});
    return uses;
}

using Carrier = std::pair<ApiKind, std::string>;
using CarriersByType = std::map<std::string, std::set<Carrier>, std::less<>>;

// Every documented function and event of both sets under each type it
// carries, so that a structure's carriers are one look-up away.
CarriersByType carriers_by_type(const lua::ApiDocs& from, const lua::ApiDocs& to) {
    CarriersByType out;
    for (const lua::ApiDocs* docs : {&from, &to}) {
        for (const auto& [name, function] : docs->functions) {
            // The set keeps one entry for a function that carries a type several times, or in both
            // documentation sets, and orders the carriers by kind and then name.
            for (const auto* list : {&function.arguments, &function.returns}) {
                for (const lua::ApiParam& param : *list) out[param.type].emplace(ApiKind::Function, name);
            }
        }
        for (const auto& [name, payload] : docs->events) {
            for (const lua::ApiParam& param : payload) out[param.type].emplace(ApiKind::Event, name);
        }
    }
    return out;
}

}  // namespace

// Walks depth first with its own stack. A folder that can't be opened adds no files and stops
// nothing, and the root itself isn't subject to the name filter, which is applied to entries only.
std::vector<fs::path> find_addon_source_files(const fs::path& folder) {
    std::vector<fs::path> files;
    std::vector<fs::path> stack{folder};
    // Links are followed, so a link back up the tree would loop; every real
    // folder is listed once, by the first path that reaches it.
    std::set<fs::path> listed;
    while (!stack.empty()) {
        const fs::path current = std::move(stack.back());
        stack.pop_back();
        std::error_code ec;
        // The resolved path is the folder's identity; if it can't be resolved, the path as reached
        // stands in for it.
        fs::path real = fs::canonical(current, ec);
        if (ec) real = current;
        if (!listed.insert(real).second) continue;

        fs::directory_iterator it(current, ec);
        if (ec) continue;
        std::vector<fs::directory_entry> entries;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            entries.push_back(*it);
        }
        // The file system lists entries in no fixed order. Sorting them makes the path that first
        // reaches a folder, when several links lead there, the same on each run.
        std::sort(entries.begin(), entries.end(),
                  [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
        for (const fs::directory_entry& entry : entries) {
            const std::string name = unicode::utf8_lossy(utf8_of_path(entry.path().filename()));
            std::error_code kind_error;
            if (entry.is_directory(kind_error)) {
                if (name.starts_with('.') || ascii::lowered(name) == "skv_tests") continue;
                stack.push_back(entry.path());
                continue;
            }
            const std::string lower = ascii::lowered(name);
            if (ends_with(lower, ".lua") || ends_with(lower, ".xml")) files.push_back(entry.path());
        }
    }
    // This order decides the file numbers in the index, and with them the order of sites under a
    // token.
    std::stable_sort(files.begin(), files.end());
    return files;
}

AddonUseScan scan_addon_uses(const fs::path& folder) {
    AddonUseScan scan;
    for (const fs::path& path : find_addon_source_files(folder)) {
        std::optional<std::string> bytes = read_source_file(path);
        if (!bytes) continue;
        // The number is the slot the name is about to take, so it's read before the push. Files
        // that couldn't be read were skipped above, so numbers have no gaps and files_scanned
        // matches the length of the list.
        const auto file = static_cast<std::uint32_t>(scan.index.files.size());
        scan.index.files.push_back(file_text_of(path, folder));
        ++scan.files_scanned;
        tokenize_source_text(*bytes, file, scan.index);
    }
    return scan;
}

void record_use(UseMap& map, std::string_view token, std::uint32_t file, std::uint64_t line) {
    auto found = map.find(token);
    if (found == map.end()) found = map.emplace(std::string(token), std::vector<UseSite>{}).first;
    std::vector<UseSite>& list = found->second;
    if (!list.empty() && list.back().file == file && list.back().line == line) return;
    list.push_back({file, line});
}

// On entry `pos` is at the first '[' and `level` is what long_bracket_level found there. On return
// `pos` is just past the closing bracket, or at the end of the text if it's never closed, and
// `line` has counted the line feeds passed.
void skip_long_bracket(std::string_view text, std::size_t& pos, std::uint64_t& line, std::size_t level) {
    std::size_t i = pos + level + 2;
    // One pass: a run of '=' after a ']' holds no ']' or line feed, so the
    // scan resumes after it and never looks at a byte twice.
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ']') {
            const std::size_t run = equals_run(text, i + 1);
            const std::size_t after = i + 1 + run;
            if (run == level && after < text.size() && text[after] == ']') {
                pos = after + 1;
                return;
            }
            // With level 1 and "]==]=]", the run of 2 after the first ']' doesn't fit, so the scan
            // resumes at index 3. The run there is 1 and a ']' follows at 5, which closes the
            // bracket.
            i = after;
        } else {
            ++i;
        }
    }
    pos = text.size();
}

void tokenize_source_text(std::string_view text, std::uint32_t file, UseIndex& index) {
    std::uint64_t line = 1;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            std::uint64_t continued = 0;
            // A quoted string ends at its own quote, at a bare line feed or at the end of the
            // text. An escape is stepped over as two bytes, so an escaped quote doesn't end it;
            // the contents are recorded with escapes undecoded.
            while (j < n && text[j] != static_cast<char>(c) && text[j] != '\n') {
                if (text[j] == '\\') {
                    if (j + 1 < n && text[j + 1] == '\n') ++continued;
                    j += 2;
                } else {
                    ++j;
                }
            }
            // A backslash as the very last byte moves j one past the end.
            j = std::min(j, n);
            const std::string_view contents = text.substr(i + 1, j - i - 1);
            if (unicode::is_valid_utf8(contents)) record_use(index.strings, contents, file, line);
            // Added only after recording, so that the use carries the line on which the string
            // opens.
            line += continued;
            // A line feed that cut the string short isn't consumed, as the main loop must still
            // count it. The same holds for a line comment below.
            i = j < n && text[j] == static_cast<char>(c) ? j + 1 : j;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            if (std::optional<std::size_t> level = long_bracket_level(text, i + 2)) {
                std::size_t pos = i + 2;
                skip_long_bracket(text, pos, line, *level);
                i = pos;
            } else {
                const std::size_t end = text.find('\n', i + 2);
                i = end == std::string_view::npos ? n : end;
            }
        } else if (c == ':' && i + 1 < n && is_lua_name_start(text[i + 1])) {
            // Only the name after the colon is taken here. For "a.b:Go" the name branch has
            // already recorded "a" and "a.b", and this adds "Go" to the methods.
            std::size_t j = i + 1;
            while (j < n && is_lua_name_char(text[j])) ++j;
            record_use(index.methods, text.substr(i + 1, j - i - 1), file, line);
            i = j;
        } else if (c == '[') {
            // A long string is passed over unrecorded, while a single '[' is skipped alone so that
            // the key inside it is still tokenized.
            if (std::optional<std::size_t> level = long_bracket_level(text, i)) {
                std::size_t pos = i;
                skip_long_bracket(text, pos, line, *level);
                i = pos;
            } else {
                ++i;
            }
        } else if (is_digit(c)) {
            while (i < n && (is_lua_name_char(text[i]) || text[i] == '.')) ++i;
        } else if (is_lua_name_start(static_cast<char>(c))) {
            const std::size_t start = i;
            std::size_t j = i;
            while (j < n && is_lua_name_char(text[j])) ++j;
            record_use(index.identifiers, text.substr(start, j - start), file, line);
            std::size_t parts = 1;
            // Each prefix of a dotted chain is recorded: "a.b.c" gives "a", "a.b" and "a.b.c". A
            // space beside the dot ends the chain, and the next part starts a new one.
            while (j + 1 < n && text[j] == '.' && is_lua_name_start(text[j + 1])) {
                j += 1;
                while (j < n && is_lua_name_char(text[j])) ++j;
                // Parts beyond the limit are still consumed, so the tail isn't mistaken for a
                // fresh name. The limit bounds the stored text, which would otherwise grow with
                // the square of the chain's length.
                if (++parts <= kMaxRecordedChainParts) record_use(index.identifiers, text.substr(start, j - start), file, line);
            }
            i = j;
        } else {
            ++i;
        }
    }
}

std::vector<ApiUse> uses_of(const UseIndex& index, const UseMap& map, std::string_view token) {
    std::vector<UseSite> sites;
    append_sites(sites, map, token);
    return to_api_uses(index, sites);
}

void attach_api_uses(std::vector<ApiChange>& changes, const lua::ApiDocs& from, const lua::ApiDocs& to,
                     const UseIndex& index) {
    // Built at the first structure change and then shared, so a diff without one doesn't pay for
    // it.
    std::optional<CarriersByType> carriers;
    for (ApiChange& change : changes) {
        // The addon still writes the old name of something renamed, so that's the one to look for.
        const std::string_view looked_up =
            change.change.kind == ApiChangeType::Kind::Renamed ? change.change.from : change.name;
        std::vector<UseSite> sites;
        if (change.kind != ApiKind::Structure) {
            append_uses_of_name(sites, index, change.kind, looked_up);
            change.uses = to_api_uses(index, sites);
            continue;
        }
        if (!carriers) carriers = carriers_by_type(from, to);
        // A changed field is listed as "Structure.field", but uses are found per structure, so the
        // part before the first dot is the key. A whole structure has no dot and keeps its full
        // name.
        const std::string_view structure = looked_up.substr(0, looked_up.find('.'));
        auto found = carriers->find(structure);
        if (found == carriers->end()) continue;
        for (const auto& [kind, name] : found->second) {
            const std::size_t before = sites.size();
            append_uses_of_name(sites, index, kind, name);
            // Only carriers that the addon really uses are named.
            if (sites.size() > before) change.through.push_back(name);
        }
        std::vector<ApiUse> uses = to_api_uses(index, sites);
        // Carriers can share a place: "A:Get" and "B:Get" are both looked up as "Get" and yield
        // the same sites twice.
        std::sort(uses.begin(), uses.end());
        uses.erase(std::unique(uses.begin(), uses.end()), uses.end());
        change.uses = std::move(uses);
    }
}

}  // namespace skv
