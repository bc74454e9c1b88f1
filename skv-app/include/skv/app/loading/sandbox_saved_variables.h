#pragma once
// The sandbox's SavedVariables: one "<name>.lua" file per variable in the
// data folder's SavedVariables folder, read at start and written before
// every /reload, so the addons' saved values survive reloads and restarts.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "skv/core/result.h"

namespace skv {

// Variable name to its Lua source, from the folder's "*.lua" files; a file
// that can't be read is left out.
std::map<std::string, std::string> load_sandbox_saved_variables(const std::filesystem::path& folder);

// Writes one "<name>.lua" per entry (creating the folder) and deletes the
// other ".lua" files there. A name that isn't a Lua identifier never
// becomes a file name. Answers the number of files written.
Result<std::uint64_t, std::string> write_saved_variables_folder(const std::map<std::string, std::string>& variables,
                                                                const std::filesystem::path& folder);

}  // namespace skv
