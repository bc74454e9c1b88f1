/*
 * Copies the engine's world state into a Lua table held under a global name, so that Lua code can
 * read it as plain fields. sync_world_state finds that table, write_mirror and its helpers fill
 * it, and then a Lua function is called to install the recorded character calls. The same mirror
 * table is reused from one sync to the next, so absent values are written as nil to erase what an
 * earlier sync left, while nested tables are built anew. The helpers share one stack discipline:
 * the push functions leave a finished value on top, the put functions consume it, and tables are
 * addressed by absolute index because the top keeps moving.
 */
#include "skv/lua/world/world_state_mirror.h"

#include <lua5.1/lua.hpp>

#include <cstdio>

#include "skv/core/name_rules.h"
#include "skv/lua/vm/lua_json_values.h"
#include "skv/lua/vm/lua_vm.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/diagnostics.h"
#include "skv/lua/world/host_contract.h"
#include "skv/lua/world/world.h"
#include "vm/lua_stack_values.h"

namespace skv::lua {

namespace {

// Stands in for a loot roll whose icon_file_id is 0.
constexpr std::uint32_t kDefaultItemIcon = 134400;

// Writers into the table at absolute index t. The mirror and every table in
// it carry no metatable of the host's making; raw writes never run a
// metamethod that Lua code may have added, so nothing here can raise.
void put(lua_State* L, int t, const char* key) {
    // Expects the value on top of the stack. The key is pushed above it and then moved beneath it,
    // since lua_rawset wants the key below the value; both are popped, so the stack ends one slot
    // shorter. A relative t would point at the wrong slot once the key is pushed.
    lua_pushstring(L, key);
    lua_insert(L, -2);
    lua_rawset(L, t);
}

// Same contract as put, for numeric keys: list positions as well as sparse ids such as roll or
// criteria ids.
void put_at(lua_State* L, int t, double key) {
    lua_pushnumber(L, key);
    lua_insert(L, -2);
    lua_rawset(L, t);
}

// Lua 5.1 numbers are doubles by default, so callers cast 64-bit amounts first; integers beyond
// 2^53 would lose their last digits.
void set_number(lua_State* L, int t, const char* key, double value) {
    lua_pushnumber(L, value);
    put(L, t, key);
}

// Passes the length explicitly because a string_view need not end in a zero byte; embedded zeros
// survive as well.
void set_text(lua_State* L, int t, const char* key, std::string_view value) {
    lua_pushlstring(L, value.data(), value.size());
    put(L, t, key);
}

void set_bool(lua_State* L, int t, const char* key, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    put(L, t, key);
}

// Storing nil removes the key. In the long-lived mirror table this clears a value left by the
// previous sync.
void set_nil(lua_State* L, int t, const char* key) {
    lua_pushnil(L);
    put(L, t, key);
}

// An empty optional erases the key instead of storing a 0, so Lua can tell "unknown" from zero.
template <class T>
void set_optional_number(lua_State* L, int t, const char* key, const std::optional<T>& value) {
    if (value) set_number(L, t, key, static_cast<double>(*value));
    else set_nil(L, t, key);
}

void set_optional_text(lua_State* L, int t, const char* key, const std::optional<std::string>& value) {
    if (value) set_text(L, t, key, *value);
    else set_nil(L, t, key);
}

// Pushes a new table; answers its absolute index.
int new_table(lua_State* L, std::size_t array, std::size_t keyed) {
    // The two sizes merely preallocate space; a table can still grow past them.
    lua_createtable(L, static_cast<int>(array), static_cast<int>(keyed));
    return lua_gettop(L);
}

// Leaves the finished entry on the stack for the caller to store.
void push_loot_roll(lua_State* L, const LootRollEntry& roll) {
    int e = new_table(L, 0, 8);
    set_number(L, e, "rollID", roll.roll_id);
    set_number(L, e, "itemID", roll.item_id);
    set_text(L, e, "name", roll.item_name);
    set_number(L, e, "quality", roll.quality);
    set_number(L, e, "itemLevel", roll.item_level);
    set_number(L, e, "icon", roll.icon_file_id == 0 ? kDefaultItemIcon : roll.icon_file_id);
    set_text(L, e, "link", format_item_link(roll));
    set_number(L, e, "durationMs", roll.duration_ms);
}

// Builds two indexes over the same entries, one by roll id and one by item id. With rolls 7 and 8
// both for item 100, lootRolls holds both while items[100] is the entry of roll 8.
void write_loot_rolls(lua_State* L, int m, const std::vector<LootRollEntry>& rolls) {
    int by_roll = new_table(L, 0, rolls.size());
    int by_item = new_table(L, 0, rolls.size());
    for (const LootRollEntry& roll : rolls) {
        push_loot_roll(L, roll);
        // Each put_at consumes one reference, so the entry is duplicated first. Both indexes then
        // share a single Lua table, and a change made through one shows in the other.
        lua_pushvalue(L, -1);
        put_at(L, by_roll, roll.roll_id);
        // A later roll of the same item replaces the earlier one here.
        put_at(L, by_item, roll.item_id);
    }
    // put stores whatever is on top, so each index is copied up by its position; the pop then
    // removes the two originals.
    lua_pushvalue(L, by_roll);
    put(L, m, "lootRolls");
    lua_pushvalue(L, by_item);
    put(L, m, "items");
    lua_pop(L, 2);
}

void write_mails(lua_State* L, int m, const std::vector<MailItem>& mails) {
    int list = new_table(L, mails.size(), 0);
    for (std::size_t i = 0; i < mails.size(); ++i) {
        const MailItem& mail = mails[i];
        int e = new_table(L, 0, 4);
        set_text(L, e, "sender", mail.sender);
        set_text(L, e, "subject", mail.subject);
        set_number(L, e, "money", static_cast<double>(mail.gold_copper));
        // A mail without an attachment has no itemID field.
        set_optional_number(L, e, "itemID", mail.attached_item_id);
        put_at(L, list, static_cast<double>(i + 1));
    }
    put(L, m, "mails");
}

// A recorded answer list as the bootstrap reads it: n and the values at 1
// to n (JSON nulls are holes). False, with nothing pushed, on failure.
bool push_packed_values(lua_State* L, const RecordedReturns& values) {
    int t = new_table(L, values.size(), 1);
    // The length operator is unreliable on a table with holes, so the count travels separately.
    // For [5, null, 7] the result is n = 3 with values at 1 and 3, and position 2 reads as nil.
    set_number(L, t, "n", static_cast<double>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].is_null()) continue;
        if (!json_to_lua_value(L, values[i])) {
            // Cuts the stack back to below the partial table, which also drops anything the failed
            // conversion may have left.
            lua_settop(L, t - 1);
            return false;
        }
        put_at(L, t, static_cast<double>(i + 1));
    }
    return true;
}

// Builds a two-level table: function name, then argument key, then the packed answer list. On
// success one table is left on the stack. A single value that can't be converted discards the
// whole set, and nothing is left pushed.
bool push_character_calls(lua_State* L, const RecordedCalls& calls) {
    int t = new_table(L, 0, calls.functions.size());
    for (const auto& [function, arguments] : calls.functions) {
        int by_key = new_table(L, 0, arguments.size());
        for (const auto& [key, values] : arguments) {
            if (!push_packed_values(L, values)) {
                // Drops the unfinished inner table along with the outer one, so that the caller
                // may go straight on to set_nil.
                lua_settop(L, t - 1);
                return false;
            }
            // The std::string keys are pushed by length here rather than through put, which takes
            // a zero-terminated key and would cut one at an embedded zero.
            lua_pushlstring(L, key.data(), key.size());
            lua_insert(L, -2);
            lua_rawset(L, by_key);
        }
        lua_pushlstring(L, function.data(), function.size());
        lua_insert(L, -2);
        lua_rawset(L, t);
    }
    return true;
}

// Leaves one table with three parts: completed and criteria keyed by id, and categories mapping a
// category id to an ordered list of ids. The put for each part pops it, so t is back on top before
// the next part starts.
void push_achievement_progress(lua_State* L, const AchievementProgress& progress) {
    int t = new_table(L, 0, 3);
    int completed = new_table(L, 0, progress.completed.size());
    for (const CompletedAchievement& done : progress.completed) {
        int e = new_table(L, 0, 5);
        set_optional_number(L, e, "month", done.month);
        set_optional_number(L, e, "day", done.day);
        set_optional_number(L, e, "year", done.year);
        // When it isn't known who earned the achievement the field stays absent, which Lua can
        // tell from false.
        if (done.was_earned_by_me) set_bool(L, e, "wasEarnedByMe", *done.was_earned_by_me);
        set_optional_text(L, e, "earnedBy", done.earned_by);
        put_at(L, completed, done.id);
    }
    put(L, t, "completed");
    int criteria = new_table(L, 0, progress.criteria.size());
    for (const CriteriaProgress& progress_entry : progress.criteria) {
        int e = new_table(L, 0, 3);
        set_bool(L, e, "completed", progress_entry.completed);
        set_number(L, e, "quantity", progress_entry.quantity);
        set_optional_text(L, e, "quantityString", progress_entry.quantity_string);
        put_at(L, criteria, progress_entry.criteria_id);
    }
    put(L, t, "criteria");
    int categories = new_table(L, 0, progress.categories.size());
    for (const CategoryListing& category : progress.categories) {
        int ids = new_table(L, category.ids.size(), 0);
        for (std::size_t i = 0; i < category.ids.size(); ++i) {
            lua_pushnumber(L, category.ids[i]);
            put_at(L, ids, static_cast<double>(i + 1));
        }
        put_at(L, categories, category.category_id);
    }
    put(L, t, "categories");
}

void write_character(lua_State* L, int m, const std::optional<CharacterRecord>& character) {
    set_optional_text(L, m, "playerRaceName", character ? character->race_name : std::nullopt);
    // The push must succeed before put runs, as put would otherwise consume an unrelated stack
    // slot. Without a character, or after a failed conversion, the old table is erased so that
    // answers of an earlier character don't linger.
    if (character && push_character_calls(L, character->calls)) put(L, m, "characterCalls");
    else set_nil(L, m, "characterCalls");
    if (character && character->achievements) {
        push_achievement_progress(L, *character->achievements);
        put(L, m, "achievementProgress");
    } else {
        set_nil(L, m, "achievementProgress");
    }
}

void write_bags(lua_State* L, int m, const BagContents& bags) {
    // Bag numbers start at 0, and Lua's array part starts at 1, so the space is reserved in the
    // keyed part.
    int sizes = new_table(L, 0, kBagCount);
    for (std::size_t bag = 0; bag < kBagCount; ++bag) {
        lua_pushnumber(L, bags.slots[bag]);
        put_at(L, sizes, static_cast<double>(bag));
    }
    int contents = new_table(L, 0, kBagCount);
    for (std::size_t bag = 0; bag < kBagCount; ++bag) {
        // Every bag below kBagCount gets a table even when it holds nothing, so Lua can index into
        // it without a nil check.
        lua_newtable(L);
        put_at(L, contents, static_cast<double>(bag));
    }
    for (const BagItem& item : bags.items) {
        // Bags above 5 have no table: their items are left out.
        lua_pushnumber(L, item.bag);
        // An unknown bag number yields nil here, which the table check below turns away.
        lua_rawget(L, contents);
        int bag = lua_gettop(L);
        if (lua_istable(L, bag)) {
            int e = new_table(L, 0, 2);
            set_number(L, e, "itemID", item.item_id);
            set_number(L, e, "count", item.count);
            // Keyed by slot, so empty slots are holes, and a second item listed for the same slot
            // replaces the first.
            put_at(L, bag, item.slot);
        }
        // Drops the bag table or the nil, whichever was fetched, so the stack doesn't grow with
        // each item.
        lua_settop(L, contents);
    }
    lua_pushvalue(L, sizes);
    put(L, m, "bagSizes");
    lua_pushvalue(L, contents);
    put(L, m, "bags");
    lua_settop(L, sizes - 1);
}

void write_auction_house(lua_State* L, int m, const AuctionHouseState& auction_house) {
    set_bool(L, m, "auctionHouseOpen", auction_house.open);
    const auto& results = auction_house.browse_results;
    int list = new_table(L, results.size(), 0);
    for (std::size_t i = 0; i < results.size(); ++i) {
        int e = new_table(L, 0, 5);
        set_number(L, e, "itemID", results[i].item_id);
        set_number(L, e, "itemLevel", results[i].item_level);
        set_number(L, e, "minPrice", static_cast<double>(results[i].min_price_copper));
        set_number(L, e, "totalQuantity", results[i].total_quantity);
        set_bool(L, e, "containsOwnerItem", results[i].contains_owner_item);
        // Keeps the order of browse_results, shifted to Lua's 1-based positions.
        put_at(L, list, static_cast<double>(i + 1));
    }
    put(L, m, "auctionBrowseResults");
}

// Derives the group size and raid flag, then builds two lists of the fake players: those in the
// group, and all of them.
void write_group(lua_State* L, int m, const EngineWorldState& state) {
    std::size_t in_group = 0;
    for (const FakePlayer& player : state.fake_players) in_group += player.in_group ? 1 : 0;
    // The extra one is the player, who isn't among the fake players. Four grouped fake players
    // give a size of 5; with none grouped, the size follows from the configured composition.
    double group_size = in_group > 0 ? static_cast<double>(in_group + 1) : group_size_of(state.group_composition);
    bool raid_composition = state.group_composition == GroupComposition::MythicRaid20 ||
                            state.group_composition == GroupComposition::Raid40;
    set_number(L, m, "groupSize", group_size);
    // A raid composition sets the flag whatever the head count. Otherwise the size decides: five
    // grouped fake players make 6, which is a raid, and four make 5, which isn't.
    set_bool(L, m, "isInRaid", raid_composition || group_size >= 6);

    std::string home_realm = normalise_realm(state.realm_name);
    int members = new_table(L, in_group, 0);
    int everyone = new_table(L, state.fake_players.size(), 0);
    int index = 0;
    for (std::size_t k = 0; k < state.fake_players.size(); ++k) {
        const FakePlayer& player = state.fake_players[k];
        std::string realm = normalise_realm(player.realm);
        int e = new_table(L, 0, 8);
        // The GUID comes from the place in the full list, not from the group index, so it doesn't
        // change when a player joins or leaves the group.
        set_text(L, e, "guid", fake_player_guid(k + 1));
        set_text(L, e, "name", player.name);
        // Present just for players from another realm. Both sides have been through
        // normalise_realm, so differences in spelling which that removes don't count as another
        // realm. fullRealm below is filled in either way, falling back to the home realm.
        if (!realm.empty() && realm != home_realm) set_text(L, e, "realm", realm);
        set_text(L, e, "fullRealm", realm.empty() ? home_realm : realm);
        set_text(L, e, "classFile", player.class_file);
        set_number(L, e, "level", player.level);
        set_bool(L, e, "online", player.online);
        if (player.in_group) {
            // Counts grouped players alone, so groupMembers has no gaps. If the first and third
            // fake players are grouped, they get index 1 and 2, though they stand at 1 and 3 in
            // fakePlayers.
            set_number(L, e, "index", ++index);
            // The entry goes into both lists as one shared table; the copy is for members and the
            // original for everyone.
            lua_pushvalue(L, e);
            put_at(L, members, index);
        }
        put_at(L, everyone, static_cast<double>(k + 1));
    }
    lua_pushvalue(L, members);
    put(L, m, "groupMembers");
    lua_pushvalue(L, everyone);
    put(L, m, "fakePlayers");
    lua_settop(L, members - 1);
}

// Reads one member through an optional record, so that a missing target or encounter becomes an
// empty optional. The set_optional functions then turn that into nil, which clears all fields of a
// target that is gone.
template <class T, class F>
auto field_of(const std::optional<T>& record, F T::*member) -> std::optional<F> {
    if (!record) return std::nullopt;
    return (*record).*member;
}

// Fills the table at absolute index m and leaves the stack as it found it. Keys it doesn't write
// are left alone, so a new optional field needs a nil branch, or its old value would survive a
// sync.
void write_mirror(lua_State* L, int m, const EngineWorldState& state) {
    set_bool(L, m, "inCombatLockdown", state.in_combat_lockdown);
    set_text(L, m, "playerName", state.player.name);
    set_text(L, m, "playerClass", state.player.class_name);
    set_number(L, m, "playerLevel", state.player.level);
    set_number(L, m, "playerHealthPct", state.player.health_pct);
    set_number(L, m, "playerPowerPct", state.player.power_pct);
    set_text(L, m, "realmName", state.realm_name);
    set_text(L, m, "playerRace", state.player_race);
    set_text(L, m, "playerFaction", state.player_faction);
    set_number(L, m, "playerSex", state.player_sex);
    if (build_aura_list(L, state.player.auras)) put(L, m, "playerAuras");
    else set_nil(L, m, "playerAuras");

    const std::optional<UnitState>& target = state.target;
    set_optional_text(L, m, "targetName", field_of(target, &UnitState::name));
    set_optional_text(L, m, "targetClass", field_of(target, &UnitState::class_name));
    set_optional_number(L, m, "targetLevel", field_of(target, &UnitState::level));
    set_optional_number(L, m, "targetHealthPct", field_of(target, &UnitState::health_pct));
    set_optional_number(L, m, "targetPowerPct", field_of(target, &UnitState::power_pct));
    if (target && build_aura_list(L, target->auras)) put(L, m, "targetAuras");
    else set_nil(L, m, "targetAuras");

    const std::optional<EncounterState>& encounter = state.active_encounter;
    set_optional_number(L, m, "encounterID", field_of(encounter, &EncounterState::encounter_id));
    set_optional_text(L, m, "encounterName", field_of(encounter, &EncounterState::encounter_name));
    set_optional_number(L, m, "difficultyID", field_of(encounter, &EncounterState::difficulty_id));
    set_optional_number(L, m, "encounterGroupSize", field_of(encounter, &EncounterState::group_size));
    // False both when there is no encounter and when one is recorded but not in progress, so the
    // flag is never nil.
    set_bool(L, m, "encounterInProgress", encounter && encounter->in_progress);

    write_loot_rolls(L, m, state.active_loot_rolls);
    write_mails(L, m, state.inbox_mails);
    set_bool(L, m, "mailboxOpen", state.mailbox_open);
    set_number(L, m, "money", static_cast<double>(state.money_copper));
    set_number(L, m, "latencyHome", state.network.latency_home_ms);
    set_number(L, m, "latencyWorld", state.network.latency_world_ms);
    write_character(L, m, state.character);
    write_bags(L, m, state.bags);
    write_auction_house(L, m, state.auction_house);
    write_group(L, m, state);
    set_optional_text(L, m, "activeBoss", field_of(encounter, &EncounterState::encounter_name));
    // Rebuilt on each sync, so an override removed from the state disappears from Lua too.
    int overrides = new_table(L, 0, state.api_stub_overrides.size());
    for (const auto& [name, text] : state.api_stub_overrides) {
        lua_pushlstring(L, name.data(), name.size());
        lua_pushlstring(L, text.data(), text.size());
        lua_rawset(L, overrides);
    }
    put(L, m, "apiOverrides");
}

}  // namespace

// Borrows format_player_full_name so that realms are normalised by one rule. It relies on a player
// with a default name being formatted as one leading character followed by the realm; substr(1)
// cuts that character and would throw on an empty result.
std::string normalise_realm(std::string_view realm) {
    FakePlayer probe;
    probe.realm = std::string(realm);
    // The full-name rule drops the same characters from the realm it joins.
    return format_player_full_name(probe, realm).substr(1);
}

// Formats position + 1 as at least eight uppercase hex digits, so position 1 gives
// Player-0000-00000002 and position 9 gives Player-0000-0000000A. Even a 64-bit value needs at
// most 29 bytes with the terminator, which fits the buffer.
std::string fake_player_guid(std::size_t position) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Player-0000-%08zX", position + 1);
    return buffer;
}

// Leaves the new list on top of the stack and returns true; the caller has to store or pop it.
bool build_aura_list(lua_State* L, const std::vector<AuraEntry>& auras) {
    int list = new_table(L, auras.size(), 0);
    for (std::size_t i = 0; i < auras.size(); ++i) {
        const AuraEntry& aura = auras[i];
        int e = new_table(L, 0, 8);
        set_number(L, e, "spellId", aura.spell_id);
        set_text(L, e, "name", aura.name);
        set_bool(L, e, "isHelpful", aura.is_helpful);
        set_bool(L, e, "isHarmful", !aura.is_helpful);
        // The instance id is just the place in this list, so it isn't stable: removing the first
        // aura renumbers those after it.
        set_number(L, e, "auraInstanceID", static_cast<double>(i + 1));
        set_number(L, e, "applications", 0);
        set_number(L, e, "duration", 0);
        set_number(L, e, "expirationTime", 0);
        put_at(L, list, static_cast<double>(i + 1));
    }
    return true;
}

// The mirror is written before the install function is called, so whatever that function reads
// from it belongs to this sync. The stack height is restored after the write.
void sync_world_state(World& world, const EngineWorldState& state) {
    lua_State* L = world.state();
    int top = lua_gettop(L);
    lua_pushstring(L, bootstrap_global::kWorldState);
    // A raw lookup in the globals table, so a metatable on it can't run code or raise for a
    // missing name.
    lua_rawget(L, LUA_GLOBALSINDEX);
    // If the global isn't a table, the write is skipped, yet the install step below still runs.
    if (lua_istable(L, -1)) write_mirror(L, lua_gettop(L), state);
    lua_settop(L, top);

    // A bootstrap without the recorded-calls section has nothing to install.
    if (!push_global_function(L, bootstrap_global::kInstallCharacterCalls)) return;
    // The push served to test that the function exists. call_global is given the name rather than
    // this value, so it is popped again.
    lua_pop(L, 1);
    // A failing install is reported through diagnostics and not passed to the caller; the mirror
    // written above stays in place.
    if (auto installed = call_global(world.vm(), bootstrap_global::kInstallCharacterCalls); !installed) {
        report_host_call_error(world, bootstrap_global::kInstallCharacterCalls, installed.error());
    }
}

}  // namespace skv::lua
