#pragma once
// A file that only its owner may read, written through a temporary file
// that then takes the target's place.

#include <filesystem>
#include <string>
#include <string_view>

#include "skv/core/result.h"

namespace skv::platform {

// The error is the system's text.
Result<void, std::string> write_private_file(const std::filesystem::path& target, std::string_view text);

}  // namespace skv::platform
