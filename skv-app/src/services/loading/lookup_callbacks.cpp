#include "skv/app/loading/lookup_callbacks.h"

#include <fmt/format.h>


#include "skv/app/settings/app_records_json.h"
#include "skv/core/json_record.h"
#include "skv/core/unicode_text.h"
#include "skv/core/ascii_text.h"
#include "skv/core/utf8_path.h"
#include "skv/app/settings/record_files.h"

namespace skv {

namespace {

// A text in double quotes with quotes, backslashes and control bytes
// escaped, so that no two different texts give the same key.
std::string quote_text(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            out += fmt::format("\\u{:04x}", byte);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace

int addon_load_state(const AddonEntry& entry) {
    switch (entry.origin) {
    case AddonOrigin::Blizzard: return entry.enabled ? 1 : 0;
    case AddonOrigin::Installed:
        return ascii::equals_ignoring_case(utf8_of_path(entry.folder.filename()), "SKV_Companion") ||
                       ascii::equals_ignoring_case(entry.name, "SKV_Companion")
                   ? 0
                   : 2;
    default: return 1;
    }
}

std::set<std::string> loadout_addon_names(const std::map<std::string, AddonEntry>& addons,
                                          const std::map<std::string, bool>& pending) {
    std::set<std::string> names;
    for (const auto& [name, entry] : addons) {
        if (addon_load_state(entry) != 2) continue;
        const auto choice = pending.find(name);
        if (choice != pending.end() ? choice->second : entry.enabled) names.insert(name);
    }
    return names;
}

bool matches_loadout_filter(std::string_view filter, const AddonEntry& entry) {
    if (addon_load_state(entry) != 2) return false;
    if (filter.empty()) return true;
    if (unicode::to_lower_full(entry.name).find(filter) != std::string::npos) return true;
    return unicode::to_lower_full(entry.title).find(filter) != std::string::npos;
}

std::optional<FolderEntry> describe_dir_entry(const std::filesystem::directory_entry& entry) {
    std::string name = unicode::utf8_lossy(utf8_of_path(entry.path().filename()));
    if (!name.empty() && name.front() == '.') return std::nullopt;
    std::error_code error;
    bool is_folder = std::filesystem::is_directory(entry.path(), error);
    return FolderEntry{std::move(name), entry.path(), !error && is_folder};
}

std::optional<SavedLoadout> read_saved_loadout_file(const std::filesystem::path& path) {
    auto content = read_text_file(path);
    if (!content) return std::nullopt;
    auto loadout = read_json_text<SavedLoadout>(*content);
    if (!loadout) return std::nullopt;
    return std::move(*loadout);
}

std::string context_item_key(const ContextItem& item) {
    struct Key {
        std::string operator()(const ContextItem::File& file) const {
            std::string lines = file.lines ? fmt::format("({}, {})", file.lines->first, file.lines->second) : "None";
            return fmt::format("File {{ rel: {}, lines: {} }}", quote_text(file.rel), lines);
        }
        std::string operator()(const ContextItem::Frame& frame) const { return "Frame(" + quote_text(frame.name) + ")"; }
        std::string operator()(const ContextItem::Error& error) const { return "Error(" + quote_text(error.text) + ")"; }
        std::string operator()(const ContextItem::Crash&) const { return "Crash"; }
    };
    return std::visit(Key{}, item.value);
}

}  // namespace skv
