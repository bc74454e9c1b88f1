#pragma once
// The interface's named colours from a Lua file of constructor calls, one a
// line:
//
//   NAME = CreateColor(r, g, b);
//   NAME = CreateColor(r, g, b, a); -- a note
//
// as Blizzard's public UI source before 10.0 wrote them
// (SharedXML/SharedColorConstants.lua), turned into the GlobalColor table a
// client carries. The file is read as data, never run: any other line is an
// error that names it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "skv/casc/bytes.h"
#include "skv/core/result.h"

namespace skv {

struct GlobalColorLine {
    std::string name;
    // The game's packed value: alpha, red, green, blue from the high byte down.
    std::uint32_t color = 0;
};

struct GlobalColorsFileError {
    std::size_t line = 0;  // from 1
    std::string reason;

    std::string text() const;
};

// Every colour in file order. Blank lines and "--" comment lines are
// skipped; a name given twice is an error.
Result<std::vector<GlobalColorLine>, GlobalColorsFileError> parse_global_colors_lua(std::string_view text);

inline constexpr std::string_view kGlobalColorTableName = "GlobalColor";

struct GlobalColorTable {
    Bytes db2;               // rows from ID 1 in the given order
    std::string definition;  // the table's WoWDBDefs definition, matching db2's layout
};

GlobalColorTable write_global_color_table(const std::vector<GlobalColorLine>& lines);

}  // namespace skv
