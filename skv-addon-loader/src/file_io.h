#pragma once
// Whole-file reads shared by the loader's modules.

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

#include "skv/core/result.h"

namespace skv {

// The file's bytes, or the operating system's error; a file of more than
// max_bytes bytes is refused with EFBIG before it is read (and again when it
// grows while being read).
Result<std::string, std::error_code> read_file_bytes_at_most(const std::filesystem::path& path,
                                                             std::size_t max_bytes);

}  // namespace skv
