#pragma once
// The look-ups over the catalog's global colours, classes and global
// strings, and the enumerations the Lua world builds from those strings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/casc/game_catalog.h"

namespace skv {

// The colour of the first entry named exactly so (case-sensitive).
std::optional<std::uint32_t> find_global_color(const Db2GameCatalog& catalog, std::string_view name);

// The first class whose file name equals the name ignoring ASCII case.
const ChrClassInfo* find_class_info(const Db2GameCatalog& catalog, std::string_view file);

// Resolves the backslash escapes of a game text as Lua 5.1 writes them;
// invalid UTF-8 in the result becomes U+FFFD.
std::string unescape_lua_string(std::string_view text);

// One row of an enumeration the Lua world turns into a global.
struct EnumRow {
    std::string name;
    std::uint32_t value = 0;
    bool operator==(const EnumRow&) const = default;
};

// The expansions by their EXPANSION_NAME<n> texts, as names such as
// SECOND_TIDE; the list ends at the first missing number.
std::vector<EnumRow> build_expansion_enum(const Db2GameCatalog& catalog);

// The unit stats SPELL_STAT<n>_NAME, named after the one ITEM_MOD_<NAME>_SHORT
// text equal to theirs; the list ends at the first missing number.
std::vector<EnumRow> build_unit_stat_enum(const Db2GameCatalog& catalog);

}  // namespace skv
