// Classes, specialisations, professions, equipment and transmog slots and
// the client's named colours.

#include "callbacks/catalog_callback_support.h"
#include "skv/casc/catalog_globals.h"
#include "skv/casc/game_catalog_lookups.h"

namespace skv::lua {

using namespace catalog_support;

namespace {

using RecordedSpecStore = RwStore<std::unordered_map<std::uint32_t, std::vector<RecordedSpecialization>>>;

// Pushes an array of the row's values, each pushed by one of `pushers`.
template <class... Pushers>
void push_row(lua_State* L, Pushers&&... pushers) {
    // The pack size fixes the array length before anything is pushed: six pushers reserve six
    // slots.
    lua_createtable(L, static_cast<int>(sizeof...(pushers)), 0);
    // The comma fold below runs the pushers strictly left to right, and each must leave exactly
    // one value on the stack. lua_rawseti pops that value and stores it in the table, which it
    // expects at -2; a pusher that left two values, or none, would make that index point at
    // something else. Three pushers fill positions 1, 2 and 3.
    int index = 0;
    ((pushers(), lua_rawseti(L, -2, ++index)), ...);
}

// Builds one outer array from a container, calling `push` once per row. The callback has to leave
// a single new value on top, for the same reason as in push_row. An empty container gives an empty
// table, not nil, and the returned 1 is the number of Lua results.
template <class Rows, class PushRow>
int push_rows(lua_State* L, const Rows& rows, PushRow push) {
    lua_createtable(L, static_cast<int>(rows.size()), 0);
    int index = 0;
    for (const auto& row : rows) {
        push(row);
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

// Each class is a positional array, so the order of the pushers is the contract with the Lua side:
// id, file, name, female name, male name, display power. Inserting a pusher in the middle would
// shift the positions after it.
HostResult classes(const CatalogStore& store, lua_State* L) {
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        return push_rows(L, catalog.classes, [&](const ChrClassInfo& klass) {
            push_row(
                L, [&] { lua_pushnumber(L, klass.id); }, [&] { push_text(L, klass.file); },
                [&] { push_text(L, klass.name); }, [&] { push_text(L, klass.name_female); },
                [&] { push_text(L, klass.name_male); }, [&] { lua_pushnumber(L, klass.display_power); });
        });
    });
}

HostResult class_color(const CatalogStore& store, lua_State* L) {
    // The argument is checked before the catalog is opened, so a bad one is reported whatever
    // state the catalog is in.
    auto file = raw_string_arg(L, 1);
    if (!file) return unexpected(std::move(file).error());
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        const ChrClassInfo* klass = find_class_info(catalog, *file);
        // An unknown class gives as many results as a known one, so a caller that unpacks three
        // values gets three nils.
        if (klass == nullptr) return push_nils(L, 3);
        // The colour goes back as three separate results in tuple order, not as a table.
        lua_pushnumber(L, channel(std::get<0>(klass->color)));
        lua_pushnumber(L, channel(std::get<1>(klass->color)));
        lua_pushnumber(L, channel(std::get<2>(klass->color)));
        return 3;
    });
}

HostResult specialization(const CatalogStore& store, lua_State* L) {
    // The result has two layers: the outer one carries an argument error, the inner optional says
    // whether there is an ID to look for. That is why the ID is read below as `**id`.
    auto id = id_arg(L, 1, IdKind::Int64);
    if (!id) return unexpected(std::move(id).error());
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        if (!*id) return push_nils(L, 1);
        // This is a linear scan that stops at the first row with the ID, so its cost grows with
        // the number of specialisations.
        for (const ChrSpecInfo& spec : catalog.specializations) {
            if (spec.id != **id) continue;
            // The second number only reserves space for named fields. Adding a field without
            // raising it still works, at the price of a possible rehash.
            lua_createtable(L, 0, 9);
            set_number(L, "id", spec.id);
            set_number(L, "classID", spec.class_id);
            set_number(L, "orderIndex", spec.order_index);
            set_number(L, "role", spec.role);
            set_number(L, "icon", spec.icon);
            set_text(L, "name", spec.name);
            set_text(L, "nameFemale", spec.name_female);
            set_text(L, "description", spec.description);
            set_number_list(L, "masterySpells", spec.mastery_spells);
            return 1;
        }
        // The loop ended without a match, which the caller sees as nil, just as it does for an
        // absent ID.
        return push_nils(L, 1);
    });
}

// Reads the recorded specialisations and not the game catalog, so it goes through the store's own
// read call instead of read_catalog.
HostResult recorded_class_specs(const RecordedSpecStore& store, lua_State* L) {
    auto id = id_arg(L, 1, IdKind::Int64);
    if (!id) return unexpected(std::move(id).error());
    if (!*id) return push_nils(L, 1);
    // The stack space is requested here, before any table is built, because lua_checkstack reports
    // failure through its result while pushing past the reserved space is undefined.
    if (!lua_checkstack(L, kStackRoom)) return unexpected(std::string("stack overflow in a native function"));
    return store.read([&](const auto& specs) -> HostResult {
        // The iterator points into the store's map, so the rows are turned into Lua tables inside
        // this callback and nothing refers to the map afterwards.
        auto found = specs.find(**id);
        if (found == specs.end()) return push_nils(L, 1);
        return push_rows(L, found->second, [&](const RecordedSpecialization& spec) {
            lua_createtable(L, 0, 5);
            set_number(L, "id", spec.id);
            set_bool(L, "recommended", spec.recommended);
            set_bool(L, "allowedForBoost", spec.allowed_for_boost);
            // A missing stat leaves the key out of the table, which Lua reads as nil; a stored 0
            // would still be set.
            if (spec.primary_stat) set_number(L, "primaryStat", *spec.primary_stat);
            set_optional_text(L, "background", spec.background);
        });
    });
}

HostResult profession_skill_line(const CatalogStore& store, lua_State* L) {
    auto profession = integer_arg<std::int32_t>(L, 1);
    if (!profession) return unexpected(std::move(profession).error());
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        // Two kinds of miss are kept apart: nil means the catalog holds no professions at all,
        // while 0 means it has some but no skill line was found for this one.
        if (catalog.professions.empty()) return push_nils(L, 1);
        lua_pushnumber(L, find_profession_skill_line(catalog, *profession).value_or(0));
        return 1;
    });
}

HostResult inventory_slots(const CatalogStore& store, lua_State* L) {
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        return push_rows(L, catalog.inventory_slots, [&](const InventorySlotInfo& slot) {
            // Positions are 1 name, 2 slot number, 3 icon.
            push_row(
                L, [&] { push_text(L, slot.name); }, [&] { lua_pushnumber(L, slot.slot); },
                [&] { lua_pushnumber(L, slot.icon); });
        });
    });
}

HostResult transmog_slots(const CatalogStore& store, lua_State* L) {
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        return push_rows(L, catalog.transmog_slots, [&](const TransmogSlotInfo& slot) {
            // Positions are 1 id, 2 slot, 3 transmog type, 4 collection type, 5 slot name, 6
            // inventory slot ID, 7 flags, 8 other slot.
            push_row(
                L, [&] { lua_pushnumber(L, slot.id); }, [&] { lua_pushnumber(L, slot.slot); },
                [&] { lua_pushnumber(L, slot.transmog_type); }, [&] { lua_pushnumber(L, slot.collection_type); },
                [&] { push_text(L, slot.slot_name); }, [&] { lua_pushnumber(L, slot.inventory_slot_id); },
                [&] { lua_pushnumber(L, slot.flags); }, [&] { lua_pushnumber(L, slot.other_slot); });
        });
    });
}

HostResult global_colors(const CatalogStore& store, lua_State* L) {
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        return push_rows(L, catalog.global_colors, [&](const GlobalColorEntry& color) {
            const std::uint32_t packed = color.second;
            // The shifts bring one byte after another down to the low eight bits: for 0x11223344
            // these are 0x22, 0x33, 0x44 and then 0x11, so the highest byte comes last, at
            // position 5 after the name. A shift leaves any higher bits in place, so `channel` is
            // handed more than the one byte.
            push_row(
                L, [&] { push_text(L, color.first); }, [&] { lua_pushnumber(L, channel(packed >> 16)); },
                [&] { lua_pushnumber(L, channel(packed >> 8)); }, [&] { lua_pushnumber(L, channel(packed)); },
                [&] { lua_pushnumber(L, channel(packed >> 24)); });
        });
    });
}

}  // namespace

void register_class_callbacks(lua_State* L, const WorldStores& stores) {
    // The lambdas below capture `store` by value although it is a reference here, so each
    // registered function owns its copy. Capturing by reference would tie them to the caller's
    // WorldStores staying alive.
    const CatalogStore& store = stores.game_catalog;
    register_host_function(L, "__host_global_colors", [store](lua_State* L) { return global_colors(store, L); });
    register_host_function(L, "__host_class_color", [store](lua_State* L) { return class_color(store, L); });
    register_host_function(L, "__host_inventory_slots", [store](lua_State* L) { return inventory_slots(store, L); });
    register_host_function(L, "__host_specialization", [store](lua_State* L) { return specialization(store, L); });
    // This callback captures a different member of `stores`, the recorded specialisations, and has
    // no access to the catalog.
    register_host_function(L, "__host_recorded_class_specs", [specs = stores.recorded_class_specs](lua_State* L) {
        return recorded_class_specs(specs, L);
    });
    register_host_function(L, "__host_profession_skill_line",
                           [store](lua_State* L) { return profession_skill_line(store, L); });
    register_host_function(L, "__host_transmog_slots", [store](lua_State* L) { return transmog_slots(store, L); });
    register_host_function(L, "__host_classes", [store](lua_State* L) { return classes(store, L); });
}

}  // namespace skv::lua
