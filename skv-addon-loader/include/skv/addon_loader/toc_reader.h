#pragma once
// Reading an addon's .toc file into its record, with the client-flavour rules
// of .toc files: bracketed load conditions, the [Family] and [Game] path
// variables, the [Bootstrap] mark and the flavour suffixes of .toc names.
//
// The loader sees the client flavour as the game type of the client.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/addon_loader/addon_loader_error.h"
#include "skv/core/result.h"
#include "skv/core/game_type.h"

namespace skv {

struct AddonToc {
    std::string name;
    std::filesystem::path toc_path;
    std::filesystem::path folder;
    std::string title;
    std::string version = "1.0.0";
    std::string notes;
    // As written, for example "110200, 110205"; see interface_versions.
    std::string interface;
    std::vector<std::string> required_deps;
    std::vector<std::string> optional_deps;
    std::vector<std::string> saved_variables;
    std::vector<std::string> saved_variables_per_character;
    // After conditions and path variables, with "/" for every backslash.
    std::vector<std::string> files;
    // The file lines marked [Bootstrap]; each is in files too.
    std::vector<std::string> bootstrap_files;
    bool load_on_demand = false;
    // False when the addon does not load in this client.
    bool allow_load = true;
    bool only_beta_and_ptr = false;
    // The client loads a LoadFirst addon before the others, and one that
    // also asks for its secure environment before those.
    bool load_first = false;
    bool secure_environment = false;
    bool default_enabled = true;
    // Every "## Key: value" line that applies to this client, in file
    // order, with the value as written (colour escapes kept): the client
    // answers any of them to GetAddOnMetadata, including ones it never
    // reads itself (X-*, Author, IconTexture).
    std::vector<std::pair<std::string, std::string>> metadata;
};

enum class TocCondition { Holds, Fails, NoCondition };

// The suffixes of flavour .toc names, in the order they are tried.
std::span<const std::string_view> flavour_toc_suffixes(GameType game);

// The stem without the first flavour suffix it ends with (compared with case).
std::string_view strip_flavour_suffix(std::string_view stem, GameType game);

// Reads a whole .toc text. Never fails: lines it does not understand are
// skipped. The title defaults to the name.
AddonToc parse_toc(std::string_view text, std::string name, std::filesystem::path toc_path,
                   std::filesystem::path folder, GameType game);

// The version the .toc's "## Version" line gives, empty when it has none:
// `version` then holds the client's default, which a view of the addon
// must not pass off as the .toc's.
std::string declared_toc_version(const AddonToc& toc);

// Derives the addon's name from the .toc path and parses the file, with the
// folder set to the path's parent.
Result<AddonToc, AddonLoaderError> read_addon_toc(const std::filesystem::path& toc_path, GameType game);

// Evaluates and removes the bracketed conditions at both ends of one line and
// expands [Family] and [Game]; nothing when a condition fails.
std::optional<std::string> apply_line_conditions(std::string_view line, GameType game);

TocCondition eval_toc_condition(std::string_view bracket_content, GameType game);

// The text without the game's colour escapes (|cAARRGGBB and |r).
std::string strip_ui_escapes(std::string_view text);

// The pieces of the interface field that read as unsigned 32-bit numbers, and
// the non-empty pieces that don't.
std::vector<std::uint32_t> interface_versions(const AddonToc& toc);
std::vector<std::string> invalid_interface_entries(const AddonToc& toc);

// Removes from files every entry equal to one of bootstrap_files, keeping the
// order of the rest.
void drop_bootstrap_files(std::vector<std::string>& files, const std::vector<std::string>& bootstrap_files);

}  // namespace skv
