#pragma once
// Whether a program file is running now. The process table answers (on
// Windows each process's image path, here also the arguments of a process
// run under a compatibility layer); the file itself is never opened, least
// of all for writing.

#include <filesystem>

namespace skv::platform {

bool executable_is_running(const std::filesystem::path& executable);

}  // namespace skv::platform
