#pragma once
// The client's WTF folder, read only: its console-variable files, the
// per-character files of the simulated character, and the account-wide
// SavedVariables files of addons. Nothing here reports an error of its own:
// an unreadable folder lists nothing, an unreadable file contributes nothing.
//
// Every operation takes the client folder (the folder of one installed
// client, which holds WTF and Interface\AddOns) as its first argument.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/result.h"

namespace skv {

// The directories inside a folder (links followed), sorted component by
// component in byte order; empty for a missing or unreadable folder.
std::vector<std::filesystem::path> sorted_sub_folders(const std::filesystem::path& folder);

// The account folders of WTF\Account, in sorted order.
std::vector<std::filesystem::path> wtf_account_folders(const std::filesystem::path& client_folder);

// The WTF text files are a few kilobytes; a larger one is not read.
inline constexpr std::size_t kMaxWtfFileBytes = std::size_t{64} << 20;

// A WTF file's text, or nothing when it is missing, unreadable, larger than
// kMaxWtfFileBytes or not UTF-8. For the caches whose readers take text.
std::optional<std::string> read_wtf_text(const std::filesystem::path& path);

// Whether a file exists and is not a directory (links followed).
bool wtf_file_present(const std::filesystem::path& path);

// Whether two realm or character names are the same once every white-space
// character is removed and each other character lower-cased: "Area 52"
// matches the folder Area52.
bool names_match(std::string_view a, std::string_view b);

// The simulated character's file of that name: the first one in walk order
// (accounts, realms, characters, each sorted) whose character and realm
// folders match the names; else the most recently modified one of any
// character (the later in walk order on a tie); else nothing.
std::optional<std::filesystem::path> find_character_file(const std::filesystem::path& client_folder,
                                                         std::string_view realm_name,
                                                         std::string_view character_name,
                                                         std::string_view file_name);

// Adds the console variables of the file's SET lines to the map; a later
// value of a name replaces an earlier one.
void read_set_lines(const std::filesystem::path& path, std::map<std::string, std::string>& cvars);

// WTF\Config.wtf, then every account's config-cache.wtf in account order.
std::map<std::string, std::string> read_install_cvars(const std::filesystem::path& client_folder);

// The first account's SavedVariables\<addon>.lua that is present.
std::optional<std::filesystem::path> find_saved_variables_file(const std::filesystem::path& client_folder,
                                                               std::string_view addon_name);

// Cuts a SavedVariables text at blank lines into its top-level assignments
// and stores each under its variable's name (a later piece of the same name
// replaces the earlier). Answers how many pieces it stored. The text is data
// here: nothing of it runs.
std::size_t split_saved_variables(std::map<std::string, std::string>& variables, std::string_view text);

// SavedVariables files larger than this are refused rather than read whole.
inline constexpr std::size_t kMaxSavedVariablesFileBytes = std::size_t{256} << 20;

struct SavedVariablesFileError {
    enum class Kind { Unreadable, TooLarge };

    Kind kind = Kind::Unreadable;
    std::string path;
    // The operating system's error text, for Unreadable.
    std::string detail;

    std::string text() const;
};

// Reads one SavedVariables file and splits it into the map; answers the
// count of split_saved_variables.
Result<std::size_t, SavedVariablesFileError> read_saved_variables_file(
    const std::filesystem::path& path, std::map<std::string, std::string>& variables);

}  // namespace skv
