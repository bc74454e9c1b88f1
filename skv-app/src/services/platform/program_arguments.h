#pragma once
// The program's arguments as UTF-8 text. Windows hands `main` its arguments
// in the ANSI code page, which loses every character outside it (a folder
// named "日本" or "Ωmega"); the system keeps the command line in UTF-16, and
// that is read instead. Elsewhere the arguments are the bytes as given.

#include <string>
#include <vector>

namespace skv::platform {

std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace skv::platform
