#pragma once
// The game's interface texts from a Lua file of assignments, one a line:
//
//   _G["TAG"] = "text";
//   TAG = "text";
//
// as the public UI sources publish them, turned into the GlobalStrings table
// a client carries. The file is read as data, never run: any other line is
// an error that names it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "skv/casc/bytes.h"
#include "skv/core/result.h"

namespace skv {

struct GlobalStringLine {
    std::string tag;
    // The string literal's body as written: the table keeps the escapes and
    // the reader resolves them.
    std::string text;
};

struct GlobalStringsFileError {
    std::size_t line = 0;  // from 1
    std::string reason;

    std::string text() const;
};

// Every assignment in file order. Blank lines and "--" comment lines are
// skipped; a tag assigned twice is an error.
Result<std::vector<GlobalStringLine>, GlobalStringsFileError> parse_global_strings_lua(std::string_view text);

inline constexpr std::string_view kGlobalStringsTableName = "GlobalStrings";

struct GlobalStringsTable {
    Bytes db2;               // rows from ID 1 in the given order, visible to the game's UI
    std::string definition;  // the table's WoWDBDefs definition, matching db2's layout
};

GlobalStringsTable write_global_strings_table(const std::vector<GlobalStringLine>& lines);

}  // namespace skv
