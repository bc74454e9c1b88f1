#pragma once
// The process entry: checks the command line, picks the window or one of the
// headless modes and turns its outcome into the exit status.

#include <cstdio>
#include <string>
#include <vector>

#include "skv/core/result.h"

namespace skv {

// The whole entry over the argument list (program path first). Lines of
// the modes go to `out`; the caller prints an error as "Error: <message>".
Result<void, std::string> main_entry(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace skv
