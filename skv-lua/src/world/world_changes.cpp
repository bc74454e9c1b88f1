#include "skv/lua/world/world_changes.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "skv/casc/game_catalog.h"
#include "skv/core/name_rules.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/vm/lua_snippet.h"

namespace skv::lua {

namespace {

using Message = std::string;
template <class T>
using Read = Result<T, Message>;

constexpr std::uint64_t kMaxCopper = 9223372036854775807ull;
constexpr std::uint64_t kMaxU32 = 4294967295ull;
// Whole numbers read from Lua doubles only below this magnitude, where a
// double still holds every integer exactly.
constexpr double kWholeNumberLimit = 9e15;

bool fits_int64(double value) { return value >= -9223372036854775808.0 && value < 9223372036854775808.0; }

bool is_whole(double value) { return std::isfinite(value) && std::floor(value) == value; }

// A number in plain decimal notation, never with an exponent.
std::string plain_number(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (is_whole(value) && fits_int64(value)) return std::to_string(static_cast<std::int64_t>(value));
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string type_word_at(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return "boolean";
    case LUA_TLIGHTUSERDATA: return "lightuserdata";
    case LUA_TNUMBER: {
        double value = lua_tonumber(L, index);
        return is_whole(value) && fits_int64(value) ? "integer" : "number";
    }
    case LUA_TSTRING: return "string";
    case LUA_TTABLE: return "table";
    case LUA_TFUNCTION: return "function";
    case LUA_TTHREAD: return "thread";
    case LUA_TUSERDATA: return "userdata";
    default: return "other";
    }
}

// The readers below take the value at an absolute stack index. A nil there
// is a required field that wasn't given (a table never holds nil), so its
// message says what is missing rather than that a nil is the wrong type.

std::string missing_field(const std::string& name, std::string_view must_be) {
    return name + " is missing; it must be " + std::string(must_be);
}

Read<std::uint64_t> read_whole_number(lua_State* L, int index, const std::string& name, std::int64_t min,
                                      std::uint64_t max) {
    if (lua_isnil(L, index)) return unexpected(missing_field(name, "a number"));
    if (lua_type(L, index) != LUA_TNUMBER) return unexpected(name + " is a number, not a " + type_word_at(L, index));
    double value = lua_tonumber(L, index);
    bool integer = is_whole(value) && fits_int64(value);
    if (!integer && !(is_whole(value) && std::fabs(value) < kWholeNumberLimit)) {
        return unexpected(name + " is a whole number, not " + plain_number(value));
    }
    auto n = static_cast<std::int64_t>(value);
    bool in_range = n >= min && (n < 0 || static_cast<std::uint64_t>(n) <= max);
    if (!in_range) {
        return unexpected(name + " is from " + std::to_string(min) + " to " + std::to_string(max) + ", not " +
                          std::to_string(n));
    }
    return static_cast<std::uint64_t>(n);
}

Read<std::string> read_plain_text(lua_State* L, int index, const std::string& name) {
    if (lua_isnil(L, index)) return unexpected(missing_field(name, "a string"));
    if (lua_type(L, index) != LUA_TSTRING) return unexpected(name + " is a string, not a " + type_word_at(L, index));
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

Read<std::string> read_change_text(lua_State* L, int index, const std::string& name) {
    auto text = read_plain_text(L, index, name);
    if (text && unicode::trim(*text).empty()) return unexpected(name + " is empty");
    return text;
}

Read<bool> read_flag(lua_State* L, int index, const std::string& name) {
    if (lua_type(L, index) != LUA_TBOOLEAN) {
        return unexpected(name + " is true or false, not a " + type_word_at(L, index));
    }
    return lua_toboolean(L, index) != 0;
}

std::string join(const std::vector<const char*>& names) {
    std::string joined;
    for (const char* name : names) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return joined;
}

// A table whose keys are all names from the list.
Read<void> read_change_record(lua_State* L, int index, const std::string& name,
                              const std::vector<const char*>& fields) {
    if (!lua_istable(L, index)) return unexpected(name + " is a table, not a " + type_word_at(L, index));
    lua_pushnil(L);
    while (lua_next(L, index)) {
        if (lua_type(L, -2) != LUA_TSTRING) {
            std::string word = type_word_at(L, -2);
            lua_pop(L, 2);
            return unexpected(name + " has a " + word + " key: its keys are names");
        }
        std::size_t length = 0;
        const char* key = lua_tolstring(L, -2, &length);
        std::string_view key_text(key, length);
        bool known = std::any_of(fields.begin(), fields.end(), [&](const char* f) { return key_text == f; });
        if (!known) {
            std::string quoted = quote_lua_string(key_text);
            lua_pop(L, 2);
            return unexpected(name + " has an unknown field " + quoted + " (it takes " + join(fields) + ")");
        }
        lua_pop(L, 1);
    }
    return {};
}

std::string describe_list_key(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TNUMBER) return plain_number(lua_tonumber(L, index));
    if (lua_type(L, index) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return quote_lua_string(std::string_view(text, length));
    }
    return "of type " + type_word_at(L, index);
}

// A table whose keys are exactly 1 to #t; answers n.
Read<std::size_t> read_change_list(lua_State* L, int index, const std::string& name) {
    if (!lua_istable(L, index)) return unexpected(name + " is a list, not a " + type_word_at(L, index));
    std::size_t length = lua_objlen(L, index);
    std::size_t count = 0;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        lua_pop(L, 1);
        bool number = lua_type(L, -1) == LUA_TNUMBER;
        double key = number ? lua_tonumber(L, -1) : 0;
        if (!number || !is_whole(key) || key < 1) {
            std::string described = describe_list_key(L, -1);
            lua_pop(L, 1);
            return unexpected(name + " is a list: it has a key " + described);
        }
        if (key > static_cast<double>(length)) {
            std::string described = plain_number(key);
            lua_pop(L, 1);
            return unexpected(name + " is a list without gaps: it has " + described + " but not every entry before it");
        }
        ++count;
    }
    if (count < length) return unexpected(name + " is a list without gaps");
    return length;
}

// Runs `read` on each entry of the list at `index`, with the entry on top.
template <class T, class ReadEntry>
Read<std::vector<T>> read_list_of(lua_State* L, int index, const std::string& name, ReadEntry&& read) {
    auto length = read_change_list(L, index, name);
    if (!length) return unexpected(std::move(length).error());
    std::vector<T> entries;
    entries.reserve(*length);
    for (std::size_t i = 1; i <= *length; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i));
        auto entry = read(lua_gettop(L), name + "[" + std::to_string(i) + "]", i, entries);
        lua_pop(L, 1);
        if (!entry) return unexpected(std::move(entry).error());
        entries.push_back(std::move(*entry));
    }
    return entries;
}

// Field access inside a record at absolute index `table`: `with` sees the
// field on top of the stack, or is skipped (answering the default) when the
// field is nil.
template <class T, class F>
Read<T> optional_field(lua_State* L, int table, const char* key, T fallback, F&& read) {
    lua_pushstring(L, key);
    lua_rawget(L, table);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return fallback;
    }
    Read<T> value = read(lua_gettop(L));
    lua_pop(L, 1);
    return value;
}

template <class T, class F>
Read<T> required_field(lua_State* L, int table, const char* key, F&& read) {
    lua_pushstring(L, key);
    lua_rawget(L, table);
    Read<T> value = read(lua_gettop(L));
    lua_pop(L, 1);
    return value;
}

bool field_given(lua_State* L, int table, const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, table);
    bool given = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return given;
}

struct Parser {
    lua_State* L;
    const EngineWorldState& world;
    const Db2GameCatalog& catalog;

    auto whole(const std::string& name, std::int64_t min, std::uint64_t max) {
        return [this, name, min, max](int at) { return read_whole_number(L, at, name, min, max); };
    }
    auto text(const std::string& name) {
        return [this, name](int at) { return read_change_text(L, at, name); };
    }
    auto plain(const std::string& name) {
        return [this, name](int at) { return read_plain_text(L, at, name); };
    }
    auto flag(const std::string& name) {
        return [this, name](int at) { return read_flag(L, at, name); };
    }

    Read<UnitState> target(int t) {
        SKV_TRY(read_change_record(L, t, "target", {"name", "class", "level", "health", "power"}));
        auto name = SKV_TRY(required_field<std::string>(L, t, "name", text("target.name")));
        auto class_name = SKV_TRY(optional_field<std::string>(L, t, "class", "", plain("target.class")));
        auto level = SKV_TRY(optional_field<std::uint64_t>(L, t, "level", world.player.level,
                                                           whole("target.level", 1, 1000)));
        auto health = SKV_TRY(optional_field<std::uint64_t>(L, t, "health", 100, whole("target.health", 0, 100)));
        auto power = SKV_TRY(optional_field<std::uint64_t>(L, t, "power", 100, whole("target.power", 0, 100)));
        return UnitState{"target", name, class_name, static_cast<std::uint32_t>(level),
                         static_cast<std::uint8_t>(health), static_cast<std::uint8_t>(power), {}};
    }

    // The group size stays 0 when not given; it is filled after the walk.
    Read<EncounterState> encounter(int t, bool& size_given) {
        SKV_TRY(read_change_record(L, t, "encounter", {"id", "name", "difficulty", "groupSize", "inProgress"}));
        auto id = SKV_TRY(required_field<std::uint64_t>(L, t, "id", whole("encounter.id", 1, kMaxU32)));
        auto name = SKV_TRY(required_field<std::string>(L, t, "name", text("encounter.name")));
        auto difficulty = SKV_TRY(optional_field<std::uint64_t>(L, t, "difficulty", 0,
                                                                whole("encounter.difficulty", 0, kMaxU32)));
        auto size = SKV_TRY(optional_field<std::uint64_t>(L, t, "groupSize", 0, whole("encounter.groupSize", 1, 40)));
        auto in_progress = SKV_TRY(optional_field<bool>(L, t, "inProgress", false, flag("encounter.inProgress")));
        size_given = field_given(L, t, "groupSize");
        return EncounterState{static_cast<std::uint32_t>(id), name, static_cast<std::uint32_t>(difficulty),
                              static_cast<std::uint8_t>(size), in_progress};
    }

    Read<FakePlayer> fake_player(int t, const std::string& entry, const std::vector<FakePlayer>& earlier) {
        SKV_TRY(read_change_record(L, t, entry, {"name", "realm", "class", "level", "online", "inGroup"}));
        auto name = SKV_TRY(required_field<std::string>(L, t, "name", text(entry + ".name")));
        auto class_file = SKV_TRY(required_field<std::string>(L, t, "class", text(entry + ".class")));
        auto realm = SKV_TRY(optional_field<std::string>(L, t, "realm", "", plain(entry + ".realm")));
        auto level = SKV_TRY(optional_field<std::uint64_t>(L, t, "level", 80, whole(entry + ".level", 1, 1000)));
        auto online = SKV_TRY(optional_field<bool>(L, t, "online", true, flag(entry + ".online")));
        auto in_group = SKV_TRY(optional_field<bool>(L, t, "inGroup", true, flag(entry + ".inGroup")));
        FakePlayer player{name, realm, class_file, static_cast<std::uint32_t>(level), online, in_group, 200};
        std::string full_name = format_player_full_name(player, world.realm_name);
        for (const FakePlayer& other : earlier) {
            if (format_player_full_name(other, world.realm_name) == full_name) {
                return unexpected(entry + " is " + quote_lua_string(full_name) + " again");
            }
        }
        return player;
    }

    Read<LootRollEntry> loot_roll(int t, const std::string& entry, std::size_t position,
                                  const std::vector<LootRollEntry>& earlier) {
        SKV_TRY(read_change_record(L, t, entry, {"rollID", "itemID", "name", "quality", "itemLevel", "duration"}));
        auto item_id = SKV_TRY(required_field<std::uint64_t>(L, t, "itemID", whole(entry + ".itemID", 1, kMaxU32)));
        auto known = catalog.items.find(static_cast<std::uint32_t>(item_id));
        const ItemInfo* item = known == catalog.items.end() ? nullptr : &known->second;
        std::string name;
        if (field_given(L, t, "name")) {
            auto given = SKV_TRY(required_field<std::string>(L, t, "name", text(entry + ".name")));
            name = std::move(given);
        } else if (item) {
            name = item->name;
        } else {
            return unexpected(entry + " has no name, and the install doesn't know item " + std::to_string(item_id));
        }
        auto roll_id = SKV_TRY(optional_field<std::uint64_t>(L, t, "rollID", position,
                                                             whole(entry + ".rollID", 1, kMaxU32)));
        auto quality = SKV_TRY(optional_field<std::uint64_t>(L, t, "quality", item ? item->quality : 4,
                                                        whole(entry + ".quality", 0, 8)));
        auto item_level = SKV_TRY(optional_field<std::uint64_t>(L, t, "itemLevel", item ? item->item_level : 0,
                                                           whole(entry + ".itemLevel", 0, 10000)));
        auto duration = SKV_TRY(optional_field<std::uint64_t>(L, t, "duration", 60000,
                                                              whole(entry + ".duration", 1, kMaxU32)));
        for (const LootRollEntry& other : earlier) {
            if (other.roll_id == roll_id) {
                return unexpected(entry + "'s rollID " + std::to_string(roll_id) + " is another roll's");
            }
        }
        LootRollEntry roll;
        roll.roll_id = static_cast<std::uint32_t>(roll_id);
        roll.item_id = static_cast<std::uint32_t>(item_id);
        roll.item_name = std::move(name);
        roll.quality = static_cast<std::uint8_t>(quality);
        roll.item_level = static_cast<std::uint32_t>(item_level);
        roll.icon_file_id = item ? item->icon : 0;
        roll.duration_ms = static_cast<std::uint32_t>(duration);
        return roll;
    }

    Read<BagItem> bag_item(int t, const std::string& entry) {
        SKV_TRY(read_change_record(L, t, entry, {"bag", "slot", "itemID", "count"}));
        auto bag = SKV_TRY(optional_field<std::uint64_t>(L, t, "bag", 0, whole(entry + ".bag", 0, 5)));
        auto slot = SKV_TRY(required_field<std::uint64_t>(L, t, "slot", whole(entry + ".slot", 1, 1000)));
        auto item_id = SKV_TRY(required_field<std::uint64_t>(L, t, "itemID", whole(entry + ".itemID", 1, kMaxU32)));
        auto count = SKV_TRY(optional_field<std::uint64_t>(L, t, "count", 1, whole(entry + ".count", 1, kMaxU32)));
        return BagItem{static_cast<std::uint8_t>(bag), static_cast<std::uint32_t>(slot),
                       static_cast<std::uint32_t>(item_id), static_cast<std::uint32_t>(count)};
    }

    Read<MailItem> mail(int t, const std::string& entry) {
        SKV_TRY(read_change_record(L, t, entry, {"sender", "subject", "money", "itemID"}));
        auto sender = SKV_TRY(required_field<std::string>(L, t, "sender", text(entry + ".sender")));
        auto subject = SKV_TRY(optional_field<std::string>(L, t, "subject", "", plain(entry + ".subject")));
        auto money = SKV_TRY(optional_field<std::uint64_t>(L, t, "money", 0, whole(entry + ".money", 0, kMaxCopper)));
        std::optional<std::uint32_t> item;
        if (field_given(L, t, "itemID")) {
            auto item_id = SKV_TRY(required_field<std::uint64_t>(L, t, "itemID", whole(entry + ".itemID", 1, kMaxU32)));
            item = static_cast<std::uint32_t>(item_id);
        }
        return MailItem{sender, subject, money, item};
    }

    Read<AuctionBrowseResult> auction_result(int t, const std::string& entry) {
        SKV_TRY(read_change_record(L, t, entry, {"itemID", "itemLevel", "price", "quantity", "owned"}));
        auto item_id = SKV_TRY(required_field<std::uint64_t>(L, t, "itemID", whole(entry + ".itemID", 1, kMaxU32)));
        auto item_level = SKV_TRY(optional_field<std::uint64_t>(L, t, "itemLevel", 0,
                                                                whole(entry + ".itemLevel", 0, 10000)));
        auto price = SKV_TRY(required_field<std::uint64_t>(L, t, "price", whole(entry + ".price", 1, kMaxCopper)));
        auto quantity = SKV_TRY(optional_field<std::uint64_t>(L, t, "quantity", 1,
                                                              whole(entry + ".quantity", 1, kMaxU32)));
        auto owned = SKV_TRY(optional_field<bool>(L, t, "owned", false, flag(entry + ".owned")));
        return AuctionBrowseResult{static_cast<std::uint32_t>(item_id), static_cast<std::uint32_t>(item_level), price,
                                   static_cast<std::uint32_t>(quantity), owned};
    }

    Read<std::map<std::uint8_t, std::uint32_t>> bag_sizes(int t) {
        if (!lua_istable(L, t)) return unexpected("bagSizes is a table of bag -> slots, not a " + type_word_at(L, t));
        std::map<std::uint8_t, std::uint32_t> sizes;
        lua_pushnil(L);
        while (lua_next(L, t)) {
            int value_at = lua_gettop(L);
            auto bag = read_whole_number(L, value_at - 1, "a bagSizes bag", 0, 5);
            if (!bag) {
                lua_pop(L, 2);
                return unexpected(std::move(bag).error());
            }
            auto slots = read_whole_number(L, value_at, "bagSizes[" + std::to_string(*bag) + "]", 0, 1000);
            lua_pop(L, 1);
            if (!slots) {
                lua_pop(L, 1);
                return unexpected(std::move(slots).error());
            }
            sizes[static_cast<std::uint8_t>(*bag)] = static_cast<std::uint32_t>(*slots);
        }
        return sizes;
    }

    Read<void> mailbox(int t, WorldChanges& changes) {
        SKV_TRY(read_change_record(L, t, "mailbox", {"open", "mail"}));
        if (field_given(L, t, "open")) {
            auto open = SKV_TRY(required_field<bool>(L, t, "open", flag("mailbox.open")));
            changes.mailbox_open = open;
        }
        if (field_given(L, t, "mail")) {
            lua_pushstring(L, "mail");
            lua_rawget(L, t);
            auto mails = read_list_of<MailItem>(L, lua_gettop(L), "mailbox.mail",
                                                [&](int at, const std::string& entry, std::size_t, const auto&) {
                                                    return mail(at, entry);
                                                });
            lua_pop(L, 1);
            if (!mails) return unexpected(std::move(mails).error());
            changes.mail = std::move(*mails);
        }
        return {};
    }

    Read<void> auction_house(int t, WorldChanges& changes) {
        SKV_TRY(read_change_record(L, t, "auctionHouse", {"open", "results"}));
        if (field_given(L, t, "open")) {
            auto open = SKV_TRY(required_field<bool>(L, t, "open", flag("auctionHouse.open")));
            changes.auction_house_open = open;
        }
        if (field_given(L, t, "results")) {
            lua_pushstring(L, "results");
            lua_rawget(L, t);
            auto results = read_list_of<AuctionBrowseResult>(
                L, lua_gettop(L), "auctionHouse.results",
                [&](int at, const std::string& entry, std::size_t, const auto&) { return auction_result(at, entry); });
            lua_pop(L, 1);
            if (!results) return unexpected(std::move(results).error());
            changes.auction_results = std::move(*results);
        }
        return {};
    }

    // One top-level key with its value at `v`.
    Read<void> entry(std::string_view key, int v, WorldChanges& changes, bool& encounter_size_given) {
        if (key == "combat") {
            auto value = SKV_TRY(read_flag(L, v, "combat"));
            changes.combat = value;
        } else if (key == "money") {
            auto value = SKV_TRY(read_whole_number(L, v, "money", 0, kMaxCopper));
            changes.money = value;
        } else if (key == "health" || key == "power") {
            auto value = SKV_TRY(read_whole_number(L, v, std::string(key), 0, 100));
            (key == "health" ? changes.health : changes.power) = static_cast<std::uint8_t>(value);
        } else if (key == "group") {
            auto word = SKV_TRY(read_plain_text(L, v, "group"));
            if (word == "solo") changes.group = GroupComposition::Solo;
            else if (word == "party") changes.group = GroupComposition::Party5;
            else if (word == "raid20") changes.group = GroupComposition::MythicRaid20;
            else if (word == "raid40") changes.group = GroupComposition::Raid40;
            else return unexpected("group is \"solo\", \"party\", \"raid20\", or \"raid40\", not " + quote_lua_string(word));
        } else if (key == "target" || key == "encounter") {
            bool is_target = key == "target";
            if (lua_type(L, v) == LUA_TBOOLEAN && !lua_toboolean(L, v)) {
                if (is_target) changes.target = std::optional<UnitState>();
                else changes.encounter = std::optional<EncounterState>();
            } else if (lua_istable(L, v)) {
                if (is_target) {
                    auto unit = SKV_TRY(target(v));
                    changes.target = std::optional<UnitState>(std::move(unit));
                } else {
                    auto state = SKV_TRY(encounter(v, encounter_size_given));
                    changes.encounter = std::optional<EncounterState>(std::move(state));
                }
            } else {
                return unexpected(std::string(key) + " is a table, or false for none, not a " + type_word_at(L, v));
            }
        } else if (key == "fakePlayers") {
            auto players = SKV_TRY(read_list_of<FakePlayer>(L, v, "fakePlayers",
                                                       [&](int at, const std::string& name, std::size_t,
                                                           const std::vector<FakePlayer>& earlier) {
                                                           return fake_player(at, name, earlier);
                                                       }));
            changes.fake_players = std::move(players);
        } else if (key == "lootRolls") {
            auto rolls = SKV_TRY(read_list_of<LootRollEntry>(L, v, "lootRolls",
                                                        [&](int at, const std::string& name, std::size_t position,
                                                            const std::vector<LootRollEntry>& earlier) {
                                                            return loot_roll(at, name, position, earlier);
                                                        }));
            changes.loot_rolls = std::move(rolls);
        } else if (key == "bags") {
            auto items = SKV_TRY(read_list_of<BagItem>(L, v, "bags", [&](int at, const std::string& name, std::size_t,
                                                                      const auto&) { return bag_item(at, name); }));
            changes.bags = std::move(items);
        } else if (key == "bagSizes") {
            auto sizes = SKV_TRY(bag_sizes(v));
            changes.bag_sizes = std::move(sizes);
        } else if (key == "mailbox") {
            return mailbox(v, changes);
        } else if (key == "auctionHouse") {
            return auction_house(v, changes);
        } else {
            return unexpected("unknown key " + quote_lua_string(key) +
                              " (it takes combat, money, group, fakePlayers, target, health, power, encounter, "
                              "lootRolls, bags, bagSizes, mailbox, auctionHouse)");
        }
        return {};
    }

    Read<void> check_bags(const WorldChanges& changes) const {
        if (!changes.bags && !changes.bag_sizes) return {};
        auto slots = world.bags.slots;
        if (changes.bag_sizes) {
            for (const auto& [bag, count] : *changes.bag_sizes) slots[bag] = count;
        }
        const std::vector<BagItem>& items = changes.bags ? *changes.bags : world.bags.items;
        std::set<std::pair<std::uint32_t, std::uint32_t>> taken;
        for (const BagItem& item : items) {
            std::uint32_t count = item.bag < kBagCount ? slots[item.bag] : 0;
            if (item.slot > count) {
                return unexpected("bag " + std::to_string(item.bag) + " has " + std::to_string(count) +
                                  " slot(s), so slot " + std::to_string(item.slot) + " can't hold item " +
                                  std::to_string(item.item_id) + " (bagSizes gives it more)");
            }
            if (!taken.insert({item.bag, item.slot}).second) {
                return unexpected("bag " + std::to_string(item.bag) + "'s slot " + std::to_string(item.slot) +
                                  " holds two items");
            }
        }
        return {};
    }
};

}  // namespace

std::string change_type_word(lua_State* L, int index) { return type_word_at(L, index); }

Result<WorldChanges, std::string> parse_world_changes(lua_State* L, int index, const EngineWorldState& world,
                                                      const Db2GameCatalog& catalog) {
    int top = lua_gettop(L);
    int t = index < 0 ? top + index + 1 : index;
    if (!lua_istable(L, t)) return unexpected("the world is a table, not a " + type_word_at(L, t));
    Parser parser{L, world, catalog};
    WorldChanges changes;
    bool encounter_size_given = true;
    lua_pushnil(L);
    while (lua_next(L, t)) {
        int v = lua_gettop(L);
        if (lua_type(L, v - 1) != LUA_TSTRING) {
            std::string word = type_word_at(L, v - 1);
            lua_settop(L, top);
            return unexpected("the world has a " + word + " key: its keys are names");
        }
        std::size_t length = 0;
        const char* key = lua_tolstring(L, v - 1, &length);
        auto read = parser.entry(std::string_view(key, length), v, changes, encounter_size_given);
        if (!read) {
            lua_settop(L, top);
            return unexpected(std::move(read).error());
        }
        lua_settop(L, v - 1);
    }
    lua_settop(L, top);
    if (changes.encounter && *changes.encounter && !encounter_size_given) {
        (*changes.encounter)->group_size = test_world_group_size(changes.group, changes.fake_players, world);
    }
    auto bags = parser.check_bags(changes);
    if (!bags) return unexpected(std::move(bags).error());
    return changes;
}

std::uint8_t test_world_group_size(const std::optional<GroupComposition>& group,
                                   const std::optional<std::vector<FakePlayer>>& fake_players,
                                   const EngineWorldState& world) {
    const std::vector<FakePlayer>& players = fake_players ? *fake_players : world.fake_players;
    std::size_t in_group = std::count_if(players.begin(), players.end(), [](const FakePlayer& p) { return p.in_group; });
    if (in_group > 0) return static_cast<std::uint8_t>(std::min<std::size_t>(in_group + 1, 255));
    return static_cast<std::uint8_t>(group_size_of(group.value_or(world.group_composition)));
}

void apply_world_changes(const WorldChanges& changes, EngineWorldState& world) {
    if (changes.combat) world.in_combat_lockdown = *changes.combat;
    if (changes.money) world.money_copper = *changes.money;
    if (changes.group) world.group_composition = *changes.group;
    if (changes.fake_players) world.fake_players = *changes.fake_players;
    if (changes.target) world.target = *changes.target;
    if (changes.health) world.player.health_pct = *changes.health;
    if (changes.power) world.player.power_pct = *changes.power;
    if (changes.encounter) world.active_encounter = *changes.encounter;
    if (changes.loot_rolls) world.active_loot_rolls = *changes.loot_rolls;
    if (changes.bag_sizes) {
        for (const auto& [bag, slots] : *changes.bag_sizes) world.bags.slots[bag] = slots;
    }
    if (changes.bags) world.bags.items = *changes.bags;
    if (changes.mailbox_open) world.mailbox_open = *changes.mailbox_open;
    if (changes.mail) world.inbox_mails = *changes.mail;
    if (changes.auction_house_open) world.auction_house.open = *changes.auction_house_open;
    if (changes.auction_results) world.auction_house.browse_results = *changes.auction_results;
}

TestWorldSnapshot snapshot_test_world(const EngineWorldState& world) {
    TestWorldSnapshot snapshot;
    snapshot.fake_players = world.fake_players;
    snapshot.group_composition = world.group_composition;
    snapshot.target = world.target;
    snapshot.player_health = world.player.health_pct;
    snapshot.player_power = world.player.power_pct;
    snapshot.player_auras = world.player.auras;
    snapshot.combat = world.in_combat_lockdown;
    snapshot.encounter = world.active_encounter;
    snapshot.loot_rolls = world.active_loot_rolls;
    snapshot.money = world.money_copper;
    snapshot.bag_items = world.bags.items;
    snapshot.bag_sizes = world.bags.slots;
    snapshot.mailbox_open = world.mailbox_open;
    snapshot.mail = world.inbox_mails;
    snapshot.auction_house_open = world.auction_house.open;
    return snapshot;
}

namespace {

bool same_target(const UnitState& a, const UnitState& b) {
    return a.name == b.name && a.class_name == b.class_name && a.level == b.level;
}

bool in_progress(const std::optional<EncounterState>& encounter) { return encounter && encounter->in_progress; }

bool same_encounter(const EncounterState& a, const EncounterState& b) {
    return a.encounter_id == b.encounter_id && a.encounter_name == b.encounter_name &&
           a.difficulty_id == b.difficulty_id && a.group_size == b.group_size;
}

std::vector<EventArgument> encounter_args(const EncounterState& encounter) {
    return {JsonValue(encounter.encounter_id), JsonValue(encounter.encounter_name), JsonValue(encounter.difficulty_id),
            JsonValue(std::uint32_t{encounter.group_size})};
}

std::string argument_text(const EventArgument& argument) {
    if (const auto* token = std::get_if<PowerTokenOf>(&argument)) {
        return "(select(2, UnitPowerType(" + quote_lua_string(token->unit) + ")))";
    }
    if (std::holds_alternative<MailInteractionType>(argument)) {
        return "Enum.PlayerInteractionType and Enum.PlayerInteractionType.MailInfo";
    }
    const JsonValue& value = std::get<JsonValue>(argument);
    switch (value.kind()) {
        case JsonValue::Kind::Null: return "nil";
        case JsonValue::Kind::Bool: return value.as_bool() ? "true" : "false";
        case JsonValue::Kind::Unsigned: return std::to_string(value.as_unsigned());
        case JsonValue::Kind::Signed: return std::to_string(value.as_signed());
        case JsonValue::Kind::Float: return plain_number(value.as_float());
        case JsonValue::Kind::String: return quote_lua_string(value.as_string());
        case JsonValue::Kind::Array:
        case JsonValue::Kind::Object: break;
    }
    return "nil";
}

std::vector<BagItem> items_of_bag(const std::vector<BagItem>& items, std::size_t bag) {
    std::vector<BagItem> of_bag;
    for (const BagItem& item : items) {
        if (item.bag == bag) of_bag.push_back(item);
    }
    std::stable_sort(of_bag.begin(), of_bag.end(), [](const BagItem& a, const BagItem& b) { return a.slot < b.slot; });
    return of_bag;
}

bool same_bag_items(const std::vector<BagItem>& a, const std::vector<BagItem>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const BagItem& x, const BagItem& y) {
        return x.slot == y.slot && x.item_id == y.item_id && x.count == y.count;
    });
}

}  // namespace

std::string event_arguments_text(const FiredEvent& event) {
    std::string text;
    for (const EventArgument& argument : event.args) {
        if (!text.empty()) text += ", ";
        text += argument_text(argument);
    }
    return text;
}

std::vector<FiredEvent> fire_world_change_events(const TestWorldSnapshot& before, const TestWorldSnapshot& after) {
    std::vector<FiredEvent> events;
    auto fire = [&](std::string name, std::vector<EventArgument> args = {}) {
        events.push_back({std::move(name), std::move(args)});
    };
    const JsonValue player("player");

    if (before.group_composition != after.group_composition || before.fake_players != after.fake_players) {
        fire("GROUP_ROSTER_UPDATE");
    }
    bool target_changed = before.target.has_value() != after.target.has_value() ||
                          (before.target && after.target && !same_target(*before.target, *after.target));
    if (target_changed) fire("PLAYER_TARGET_CHANGED");
    if (before.player_health != after.player_health) fire("UNIT_HEALTH", {player});
    if (before.player_power != after.player_power) fire("UNIT_POWER_UPDATE", {player, PowerTokenOf{"player"}});
    if (before.player_auras != after.player_auras) fire("UNIT_AURA", {player});
    if (before.target && after.target && !target_changed && before.target->health_pct != after.target->health_pct) {
        fire("UNIT_HEALTH", {JsonValue("target")});
    }
    if (before.combat != after.combat) fire(after.combat ? "PLAYER_REGEN_DISABLED" : "PLAYER_REGEN_ENABLED");

    bool was_running = in_progress(before.encounter);
    bool is_running = in_progress(after.encounter);
    bool same_running = was_running && is_running && same_encounter(*before.encounter, *after.encounter);
    if (was_running && !same_running) {
        bool killed = after.target && after.target->health_pct == 0;
        std::vector<EventArgument> args = encounter_args(*before.encounter);
        args.emplace_back(JsonValue(killed ? 1 : 0));
        fire("ENCOUNTER_END", std::move(args));
    }
    if (is_running && !same_running) fire("ENCOUNTER_START", encounter_args(*after.encounter));

    for (const LootRollEntry& roll : after.loot_rolls) {
        bool known = std::find(before.loot_rolls.begin(), before.loot_rolls.end(), roll) != before.loot_rolls.end();
        if (!known) fire("START_LOOT_ROLL", {JsonValue(roll.roll_id), JsonValue(roll.duration_ms)});
    }
    if (before.money != after.money) fire("PLAYER_MONEY");

    bool any_bag = false;
    for (std::size_t bag = 0; bag < kBagCount; ++bag) {
        bool changed = before.bag_sizes[bag] != after.bag_sizes[bag] ||
                       !same_bag_items(items_of_bag(before.bag_items, bag), items_of_bag(after.bag_items, bag));
        if (changed) {
            fire("BAG_UPDATE", {JsonValue(static_cast<std::uint64_t>(bag))});
            any_bag = true;
        }
    }
    if (any_bag) fire("BAG_UPDATE_DELAYED");

    if (!before.mailbox_open && after.mailbox_open) {
        fire("MAIL_SHOW");
        fire("PLAYER_INTERACTION_MANAGER_FRAME_SHOW", {MailInteractionType{}});
    }
    if (before.mail != after.mail) {
        bool new_mail = std::any_of(after.mail.begin(), after.mail.end(), [&](const MailItem& mail) {
            return std::find(before.mail.begin(), before.mail.end(), mail) == before.mail.end();
        });
        if (new_mail) fire("UPDATE_PENDING_MAIL");
        fire("MAIL_INBOX_UPDATE");
    }
    if (before.mailbox_open && !after.mailbox_open) {
        fire("MAIL_CLOSED");
        fire("PLAYER_INTERACTION_MANAGER_FRAME_HIDE", {MailInteractionType{}});
    }
    if (before.auction_house_open != after.auction_house_open) {
        fire(after.auction_house_open ? "AUCTION_HOUSE_SHOW" : "AUCTION_HOUSE_CLOSED");
    }
    return events;
}

}  // namespace skv::lua
