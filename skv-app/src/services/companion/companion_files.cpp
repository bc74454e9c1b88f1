/*
 * Gives access to the companion addon's files that are built into the program. The embedded table
 * is read once, at the first call, into a sorted list that lives until the program ends; lookups
 * by name and the version both go through that list.
 */
#include "skv/app/companion/companion_files.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "skv/app/companion/companion_judgement.h"

namespace skv::companion_data {
// Each entry is a name with the start and end of its bytes; the end is exclusive.
extern const std::pair<std::string_view, std::pair<const char*, const char*>> kEmbedded[];
extern const std::size_t kEmbeddedCount;
}  // namespace skv::companion_data

namespace skv {

namespace {

std::vector<CarriedCompanionFile> gather_files() {
    std::vector<CarriedCompanionFile> files;
    for (std::size_t i = 0; i < companion_data::kEmbeddedCount; ++i) {
        const auto& [name, range] = companion_data::kEmbedded[i];
        files.push_back({name, std::string_view(range.first, static_cast<std::size_t>(range.second - range.first))});
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return files;
}

}  // namespace

std::span<const CarriedCompanionFile> carried_companion_files() {
    static const std::vector<CarriedCompanionFile> files = gather_files();
    return files;
}

std::string_view carried_companion_file(std::string_view name) {
    for (const auto& file : carried_companion_files()) {
        if (file.name == name) return file.bytes;
    }
    // An unknown name gives an empty view, the same as an empty file.
    return {};
}

const std::string& carried_companion_version() {
    // Falls back to kCompanionVersion when toc_version finds none.
    static const std::string version =
        toc_version(carried_companion_file("SKV_Companion.toc")).value_or(std::string(kCompanionVersion));
    return version;
}

}  // namespace skv
