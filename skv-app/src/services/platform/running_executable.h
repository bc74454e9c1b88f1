#pragma once
// Whether a program file is running now. Windows answers through a sharing
// violation when the file is opened; here the process table answers, and
// the file itself is never opened, least of all for writing.

#include <filesystem>

namespace skv::platform {

bool executable_is_running(const std::filesystem::path& executable);

}  // namespace skv::platform
