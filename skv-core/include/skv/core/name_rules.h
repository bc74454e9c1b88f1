#pragma once
// Small rules that many parts of the system must apply identically: which
// addons are the game's own, the log time stamp, case-insensitive look-ups
// and lists the game saved as Lua tables.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/core/json_value.h"

namespace skv {

struct FakePlayer;
struct LootRollEntry;

// True for "Blizzard_..." (case-sensitive) and for exactly "middleclass".
bool is_blizzard_addon(std::string_view name);

// Lua 5.1's reserved words ("and" .. "while"), which no name may be.
bool is_lua_reserved_word(std::string_view word);

// The bytes of a Lua name as the lexer reads them in the C locale: an ASCII
// letter or '_' starts one, and those and the digits go on with it.
inline bool is_lua_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool is_lua_name_char(char c) { return is_lua_name_start(c) || (c >= '0' && c <= '9'); }
// A whole text of those bytes that starts as a name does (reserved words
// included: is_lua_reserved_word tells them apart).
bool is_lua_name(std::string_view text);

// The current UTC time of day as HH:MM:SS.mmmZ.
std::string format_utc_time_of_day();

// "{name}-{realm}" by which chat and look-ups address a simulated player:
// the player's realm, or the default realm when that is blank, without its
// white space and hyphens ("Old Harbor" gives "OldHarbor").
std::string format_player_full_name(const FakePlayer& player, std::string_view default_realm);

// The game's item link for a loot roll's item, coloured by its quality:
// "|cff{colour}|Hitem:{id}|h[{name}]|h|r".
std::string format_item_link(const LootRollEntry& roll);

// The value of the first pair whose name equals the key, ASCII letters
// compared without regard to case.
std::optional<std::string> lookup_case_insensitive(
    const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view key);

// A value that the game saved as a Lua list, read back as a list.
std::vector<JsonValue> lua_list_from_json(const JsonValue& value);

// Every (member, key) pair of a map of name lists: keys in byte order, each
// key's members in list order.
std::vector<std::pair<std::string, std::string>> pairs_of_name_lists(
    const std::map<std::string, std::vector<std::string>>& map);

}  // namespace skv
