#pragma once
// Whole-file reads shared by the loader's modules.

#include <filesystem>
#include <string>
#include <system_error>

#include "skv/core/result.h"

namespace skv {

// The file's bytes, or the operating system's error.
Result<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path);

}  // namespace skv
