#include "skv/lua/world/world_operations.h"
#include "vm/stack_guard.h"

#include <lua5.1/lua.hpp>

#include <charconv>
#include <cmath>
#include <limits>

#include "skv/frame_engine/frame_store.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/vm/debug_chunk.h"
#include "skv/lua/vm/lua_json_values.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/vm/lua_snippet.h"
#include "skv/lua/world/diagnostics.h"
#include "skv/lua/world/host_contract.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_state_mirror.h"
#include "vm/lua_stack_values.h"
#include "frames/frame_table_values.h"
#include "world/visible_sync_memo.h"

namespace skv::lua {

using namespace bootstrap_global;

namespace {

constexpr const char* kHostChunk = "=world_operations.cpp:1:1";

LuaResult<void> run_code(World& world, const std::string& code, const std::string& chunk, int nresults) {
    lua_State* L = world.state();
    SKV_TRY(load_text_chunk(L, code, chunk));
    use_own_library(L);
    ScriptDeadline deadline(world.vm());
    return protected_call(L, 0, nresults);
}

// Calls the function under `nargs` arguments and reads the first result by
// Lua truth; false when the call fails or answers nothing.
bool call_for_truth(World& world, int nargs) {
    lua_State* L = world.state();
    int base = lua_gettop(L) - nargs - 1;
    ScriptDeadline deadline(world.vm());
    if (!protected_call(L, nargs, LUA_MULTRET)) return false;
    return lua_gettop(L) > base && lua_toboolean(L, base + 1) != 0;
}

// The line a probe label names after its last colon: decimal digits with an
// optional leading "+", at least 1 and at most kMaxProbeLine.
std::optional<std::uint64_t> label_line(std::string_view digits) {
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t line = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), line);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (line < 1 || line > kMaxProbeLine) return std::nullopt;
    return line;
}

bool take_true_global(World& world, const char* name) {
    lua_State* L = world.state();
    StackGuard guard(L);
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_type(L, -1) != LUA_TBOOLEAN || !lua_toboolean(L, -1)) return false;
    lua_pushstring(L, name);
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
    return true;
}

constexpr const char* kCompanionChunk = "SKV_Companion.lua";

// A SavedVariables file is nothing but assignments of constants; it needs
// no library, so the state it runs in offers none: an empty global table,
// and strings without the string library as their metatable.
void strip_libraries(lua_State* L) {
    lua_newtable(L);
    lua_replace(L, LUA_GLOBALSINDEX);
    lua_pushliteral(L, "");
    lua_pushnil(L);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

struct CompileJob {
    std::string_view text;
};

// Compiles inside a protected call so that the memory cap holds for the
// compiler too: a file of any size becomes an error, not a host out of
// memory. Only trivially destructible values live across lua_error here.
int compile_text(lua_State* L) {
    const auto* job = static_cast<const CompileJob*>(lua_touserdata(L, 1));
    if (luaL_loadbuffer(L, job->text.data(), job->text.size(), kCompanionChunk) != 0) lua_error(L);
    return 1;
}

// One unmarked frame table in this many has its digest checked at each
// visible sync: the share is picked by the frame's record number, so each
// frame is checked once in this many syncs however the list of visible
// frames shifts and whichever way a sync reads it (by the memo or by a new
// walk, which count places differently).
constexpr std::uint64_t kVerifiedShare = 8;

constexpr const char* kStrataNames[] = {"WORLD", "BACKGROUND", "LOW",        "MEDIUM",           "HIGH",
                                        "DIALOG", "FULLSCREEN", "FULLSCREEN_DIALOG", "TOOLTIP"};

}  // namespace

VmLogRecord probe_api_call(World& world, const EngineWorldState& state, const std::string& api_name,
                           const std::string& arguments, const std::string& source_label, const std::string& time) {
    sync_world_state(world, state);
    std::string chunk = "@" + source_label;
    std::string code;
    if (auto colon = source_label.rfind(':'); colon != std::string::npos) {
        if (auto line = label_line(std::string_view(source_label).substr(colon + 1))) {
            chunk = "@" + source_label.substr(0, colon);
            code.assign(*line - 1, '\n');
        }
    }
    code += "local results = { " + api_name + "(" + arguments + ") } return unpack(results)";
    {
        StackGuard guard(world.state());
        // The probe answers with what the stub logged; an error of the call
        // itself is no part of that answer.
        (void)run_code(world, code, chunk, 0);
    }
    std::optional<VmLogRecord> newest = world.stores().queues.log_records.take_last();
    std::string call = source_label + " called auto-stubbed " + api_name + "(" + arguments + ")";
    if (newest) {
        const auto* warning = std::get_if<DevLogCategory::UnimplementedApiWarning>(&newest->category.value);
        newest->time = time;
        newest->message = call + " -> returned " + (warning ? warning->default_return : std::string("nil"));
        return std::move(*newest);
    }
    return VmLogRecord{time, call, DevLogCategory{DevLogCategory::UnimplementedApiWarning{api_name, arguments, "nil"}}};
}

std::vector<AddonUsage> addon_cpu_memory_usage(World& world, const std::vector<std::string>& addons) {
    std::vector<AddonUsage> zeros(addons.size());
    lua_State* L = world.state();
    StackGuard guard(L);
    constexpr const char* kUsage =
        "local names = ... UpdateAddOnCPUUsage() UpdateAddOnMemoryUsage() local out = {} for i = 1, #names do out[i] = "
        "{ GetAddOnCPUUsage(names[i]), GetAddOnMemoryUsage(names[i]) } end return out";
    // The workspace card asks every drawn frame: the chunk is compiled once
    // per Lua state and kept in its registry, so a new state compiles anew.
    static const char kUsageKey = 0;
    lua_pushlightuserdata(L, const_cast<char*>(&kUsageKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        if (!load_text_chunk(L, kUsage, "SKV_AddonUsage")) return zeros;
        lua_pushlightuserdata(L, const_cast<char*>(&kUsageKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_createtable(L, static_cast<int>(addons.size()), 0);
    for (std::size_t i = 0; i < addons.size(); ++i) {
        lua_pushlstring(L, addons[i].data(), addons[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    ScriptDeadline deadline(world.vm());
    if (!protected_call(L, 1, 1) || !lua_istable(L, -1)) return zeros;
    int list = lua_gettop(L);
    std::vector<AddonUsage> usage;
    for (std::size_t i = 0; i < addons.size(); ++i) {
        lua_rawgeti(L, list, static_cast<int>(i + 1));
        if (!lua_istable(L, -1)) return zeros;
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        if (lua_type(L, -2) != LUA_TNUMBER || lua_type(L, -1) != LUA_TNUMBER) return zeros;
        usage.push_back({lua_tonumber(L, -2), lua_tonumber(L, -1)});
        lua_pop(L, 3);
    }
    return usage;
}

AddonUsage read_addon_cpu_and_memory(World& world, const std::string& addon) {
    return addon_cpu_memory_usage(world, {addon}).front();
}

SettingsCategoryList list_settings_categories(World& world) {
    lua_State* L = world.state();
    StackGuard guard(L);
    SettingsCategoryList list;
    lua_pushstring(L, kActiveSettingsCategory);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (auto active = text_at(L, -1); active && !active->empty()) list.active = std::move(*active);
    lua_pushstring(L, kSettingsCategories);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) return list;
    int categories = lua_gettop(L);
    for (int i = 1;; ++i) {
        lua_rawgeti(L, categories, i);
        if (lua_isnil(L, -1)) break;
        if (lua_istable(L, -1)) {
            int entry = lua_gettop(L);
            SettingsCategory category;
            lua_pushliteral(L, "ID");
            lua_rawget(L, entry);
            if (lua_type(L, -1) == LUA_TNUMBER) {
                double id = lua_tonumber(L, -1);
                if (id >= 0 && id <= std::numeric_limits<std::uint32_t>::max() && std::floor(id) == id) {
                    category.id = static_cast<std::uint32_t>(id);
                }
            }
            lua_pop(L, 1);
            category.name = raw_text_field(L, entry, "name").value_or("");
            lua_pushliteral(L, "frame");
            lua_rawget(L, entry);
            if (lua_istable(L, -1)) {
                auto frame_name = raw_text_field(L, lua_gettop(L), frame_field::kName);
                if (frame_name && !frame_name->empty()) category.frame_name = std::move(*frame_name);
            }
            lua_pop(L, 1);
            list.categories.push_back(std::move(category));
        }
        lua_pop(L, 1);
    }
    return list;
}

std::vector<std::string> list_addon_message_prefixes(World& world) {
    lua_State* L = world.state();
    StackGuard guard(L);
    std::vector<std::string> prefixes;
    auto listed = call_global(world.vm(), "C_ChatInfo.GetRegisteredAddonMessagePrefixes", {}, 1);
    if (!listed || !listed->front().is_array()) return prefixes;
    for (const JsonValue& prefix : listed->front().as_array()) {
        if (!prefix.is_string()) break;
        prefixes.push_back(prefix.as_string());
    }
    return prefixes;
}

bool take_mailbox_close_request(World& world) { return take_true_global(world, kMailboxCloseRequested); }

bool take_auction_house_close_request(World& world) {
    return take_true_global(world, kAuctionHouseCloseRequested);
}

std::optional<TargetRequest> take_target_request(World& world) {
    lua_State* L = world.state();
    StackGuard guard(L);
    lua_pushstring(L, kTargetRequest);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isnil(L, -1)) return std::nullopt;
    // Whatever the global holds is taken: a value that isn't a request is
    // no request, and left in place it would be read again at every pump.
    int request = lua_gettop(L);
    lua_pushstring(L, kTargetRequest);
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, request)) return std::nullopt;
    auto kind = raw_text_field(L, request, "kind");
    if (kind == "player") return TargetRequest{TargetPlayer{}};
    if (kind == "clear") return TargetRequest{TargetClear{}};
    if (kind == "member") {
        return TargetRequest{TargetMember{raw_text_field(L, request, "name").value_or(""),
                                          raw_text_field(L, request, "realm").value_or("")}};
    }
    return std::nullopt;
}

void set_script_errors_frame_shown(World& world, bool shown) {
    world.set_script_errors_frame_shown(shown);
    if (shown) return;
    StackGuard guard(world.state());
    auto hidden = run_code(world,
                           "local f = rawget(_G, 'ScriptErrorsFrame') if type(f) == 'table' and f.Hide then f:Hide() end",
                           kHostChunk, 0);
    if (!hidden) report_host_call_error(world, "ScriptErrorsFrame:Hide", hidden.error());
}

void apply_inspector_edit(World& world, const std::string& frame_id, float width, float height, float scale,
                          std::uint8_t strata, std::uint32_t level, bool shown, float x, float y,
                          FrameLayoutDag& frames) {
    const char* strata_name = kStrataNames[std::min<std::size_t>(strata, 8)];
    auto edited = call_global(world.vm(), kApplyInspectorEdit,
                              {JsonValue(frame_id), JsonValue(lua_number_of_float(width)),
                               JsonValue(lua_number_of_float(height)), JsonValue(lua_number_of_float(scale)),
                               JsonValue(strata_name), JsonValue(level), JsonValue(shown),
                               JsonValue(lua_number_of_float(x)), JsonValue(lua_number_of_float(y))});
    if (!edited) report_host_call_error(world, kApplyInspectorEdit, edited.error());
    if (FrameRecord* record = frames.find(frame_id)) {
        record->width = width;
        record->height = height;
        record->scale = scale;
        record->strata = static_cast<FrameStrata>(std::min<std::uint8_t>(strata, 8));
        record->level = level;
        record->shown = shown;
        if (!record->anchors.empty()) {
            record->anchors.front().x = x;
            record->anchors.front().y = y;
        }
    }
    sync_frames_from_lua(world, frames);
}

std::vector<std::string> sync_visible_frames(World& world, FrameLayoutDag& frames) {
    std::vector<std::string> ids;
    for (const std::uint32_t index : sync_visible_records(world, frames)) ids.push_back(frames.record_at(index).name);
    return ids;
}

namespace {

// The stack slots of the keys and tables one visible sync reads with.
struct VisibleSyncSlots {
    int changed;
    int shown_key;
    int id_key;
    int parent_key;
};

VisibleSyncMemo::Shown visible_shown_state(lua_State* L, const VisibleSyncSlots& slots, int frame) {
    lua_pushvalue(L, slots.shown_key);
    lua_rawget(L, frame);
    VisibleSyncMemo::Shown state = VisibleSyncMemo::Shown::Other;
    if (lua_type(L, -1) == LUA_TBOOLEAN) {
        state = lua_toboolean(L, -1) ? VisibleSyncMemo::Shown::True : VisibleSyncMemo::Shown::False;
    }
    lua_pop(L, 1);
    return state;
}

const void* visible_parent_of(lua_State* L, const VisibleSyncSlots& slots, int frame) {
    lua_pushvalue(L, slots.parent_key);
    lua_rawget(L, frame);
    const void* parent = lua_istable(L, -1) ? lua_topointer(L, -1) : nullptr;
    lua_pop(L, 1);
    return parent;
}

// The `count` of the bootstrap's counter table in the global `name`; -1
// without one.
double bootstrap_count(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    double moves = -1;
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "count");
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TNUMBER) moves = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return moves;
}

double frame_tree_moves(lua_State* L) { return bootstrap_count(L, kFrameTreeMoves); }

// Reads the frame table at `frame`, listed at `place`, into its record and
// notes its digest; answers the record's number.
std::uint32_t read_listed_frame(lua_State* L, FrameLayoutDag& frames, const VisibleSyncSlots& slots, int frame,
                                std::size_t place, BridgeFunctions functions, FrameTableDigests& digests) {
    read_frame_table(frames, L, frame, functions, true);
    lua_pushvalue(L, slots.id_key);
    lua_rawget(L, frame);
    std::uint32_t index = FrameLayoutDag::kNoFrame;
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        index = frames.index_of_at(std::string_view(text, length), place);
    }
    lua_pop(L, 1);
    if (index != FrameLayoutDag::kNoFrame) frames.set_read_mark(index, digests.read_mark(frame, functions).value_or(0));
    return index;
}

// Digests an unmarked frame table at its turn and reads it again when the
// digest moved; otherwise asks its record's Lua answers again when it has
// any.
void verify_listed_frame(lua_State* L, FrameLayoutDag& frames, std::uint32_t index, int frame,
                         BridgeFunctions functions, FrameTableDigests& digests) {
    const std::uint64_t kept = frames.read_mark(index);
    const std::optional<std::uint64_t> mark = digests.read_mark(frame, functions);
    if (!mark || *mark != kept) {
        read_frame_table(frames, L, frame, functions, true);
        if (mark) frames.set_read_mark(index, *mark);
    } else if (FrameTableDigests::asks_lua(kept)) {
        refresh_lua_answers(frames, index, L, frame, functions);
    }
}

// The sync of a drawn frame when no frame moved in the tree since the
// memo's walk: the listed frames are taken from the kept list, and only
// the marked ones, those whose record lost its read mark and this sync's
// share of digests are read. With `unmarked` no listed frame has a mark,
// and the others are not even looked at. Answers false when a frame read
// here showed, hid or moved, or got a new record: the list or the answer
// may differ now, and the caller walks again.
bool sync_from_memo(lua_State* L, FrameLayoutDag& frames, VisibleSyncMemo& memo, const VisibleSyncSlots& slots,
                    int list, BridgeFunctions functions, FrameTableDigests& digests, std::uint64_t round,
                    bool unmarked) {
    bool moved = false;
    for (std::size_t place = 0; place < memo.entries.size(); ++place) {
        VisibleSyncMemo::Entry& entry = memo.entries[place];
        const std::uint64_t mark = entry.index == FrameLayoutDag::kNoFrame ? 0 : frames.read_mark(entry.index);
        const bool verified = (round + entry.index) % kVerifiedShare == 0;
        const bool asks = FrameTableDigests::asks_lua(mark);
        if (unmarked && mark != 0 && !verified && !asks) continue;
        lua_rawgeti(L, list, static_cast<int>(place + 1));
        const int frame = lua_gettop(L);
        if (!lua_istable(L, frame)) {
            lua_pop(L, 1);
            continue;
        }
        bool marked = false;
        if (!unmarked) {
            lua_pushvalue(L, frame);
            lua_rawget(L, slots.changed);
            marked = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
        }
        const std::uint32_t before = entry.index;
        bool looked = true;
        if (marked || mark == 0) {
            entry.index = read_listed_frame(L, frames, slots, frame, place + 1, functions, digests);
            if (marked) {
                lua_pushvalue(L, frame);
                lua_pushnil(L);
                lua_rawset(L, slots.changed);
            }
        } else if (verified && entry.shown != VisibleSyncMemo::Shown::False) {
            verify_listed_frame(L, frames, entry.index, frame, functions, digests);
        } else {
            // Only the Lua answers can have changed without a mark. Nothing
            // of a hidden frame is drawn until it shows, and a write that
            // shows it is looked for below: the walk it brings digests the
            // frame at its turn.
            looked = verified;
            if (asks) refresh_lua_answers(frames, entry.index, L, frame, functions);
        }
        // A write, marked or not, may have shown, hidden or moved the frame.
        if (looked && (entry.index != before || entry.shown != visible_shown_state(L, slots, frame) ||
                       entry.parent != visible_parent_of(L, slots, frame))) {
            moved = true;
        }
        lua_pop(L, 1);
    }
    if (moved) memo.valid = false;
    return !moved;
}

}  // namespace

std::optional<FramePictureStamp> frame_picture_stamp(World& world) {
    lua_State* L = world.state();
    StackGuard guard(L);
    if (world.change_marks_kept() || !lua_checkstack(L, 8)) return std::nullopt;
    lua_pushstring(L, kChangedFrames);
    lua_rawget(L, LUA_GLOBALSINDEX);
    const std::optional<double> marks = lua_istable(L, -1) ? frame_mark_count(L, lua_gettop(L)) : std::nullopt;
    if (!marks) return std::nullopt;
    const BridgeFunctions functions = push_bridge_functions(L);
    if ((functions.placement != 0 && !functions.own_placement) || (functions.snapshot != 0 && !functions.own_snapshot)) {
        return std::nullopt;
    }
    FramePictureStamp stamp;
    stamp.marks = *marks;
    stamp.tree_moves = frame_tree_moves(L);
    stamp.shown_moves = bootstrap_count(L, kFrameShownMoves);
    stamp.vm_generation = world.vm_generation();
    lua_pushstring(L, kFrames);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) stamp.frames = lua_objlen(L, -1);
    return stamp;
}

std::vector<std::uint32_t> sync_visible_records(World& world, FrameLayoutDag& frames) {
    // Before anything is counted: the layout makes lines and marks them.
    lay_out_message_frames(world, true);
    lua_State* L = world.state();
    StackGuard guard(L);
    VisibleSyncMemo& memo = world.visible_sync_memo();
    const std::uint64_t round = world.take_visible_sync_round();
    if (!lua_checkstack(L, 16)) return {};
    lua_pushstring(L, kChangedFrames);
    lua_rawget(L, LUA_GLOBALSINDEX);
    const int changed = lua_istable(L, -1) ? lua_gettop(L) : 0;
    BridgeFunctions functions = push_bridge_functions(L);
    // Most frames are as they were at the last drawn frame. The bootstrap
    // marks a table whenever it writes a field the read looks at, so only
    // marked tables, new ones and those whose record has no read mark are
    // copied. Of a table whose read calls the bootstrap's own functions
    // (a bar's fill, a line, an edit box) only the functions are asked
    // again: their answers depend on other tables too. Every sync also
    // digests its own share of the unmarked tables and copies those whose
    // digest moved: a write that went unmarked still reaches the screen, a
    // few drawn frames late, instead of never.
    FrameTableDigests digests(L);
    table_values::InternedKeys keys(L);
    // A table whose read calls another's Lua code keeps no read mark, and
    // what makes the bootstrap's own functions answer is in fields whose
    // writes mark: only functions of another's make every table's read
    // call Lua.
    const bool own_functions = (functions.placement == 0 || functions.own_placement) &&
                               (functions.snapshot == 0 || functions.own_snapshot);
    // Every visible table is read for these: a kept key spares each read
    // hashing the key's text again.
    lua_pushstring(L, frame_field::kShown);
    const int shown_key = lua_gettop(L);
    lua_pushstring(L, frame_field::kDagId);
    const int id_key = lua_gettop(L);
    lua_pushliteral(L, "_parentFrame");
    const VisibleSyncSlots slots{changed, shown_key, id_key, lua_gettop(L)};
    const double tree_moves = frame_tree_moves(L);
    // Read before any frame is: a mark made while this sync runs moves the
    // count past the one the memo keeps.
    const std::optional<double> marks = changed != 0 ? frame_mark_count(L, changed) : std::nullopt;
    const void* first_record = frames.size() > 0 ? &frames.record_at(0) : nullptr;

    // The memo answers while no frame moved in the tree, the marks are
    // this sync's to clear, and the state, the list and the store are the
    // ones it was made for. One sync in kVerifiedShare walks anyway, so a
    // write that went unmarked and showed or hid a frame is heard then.
    const bool memo_usable = memo.valid && own_functions && changed != 0 && !world.change_marks_kept() &&
                             round % kVerifiedShare != 0 && memo.vm_generation == world.vm_generation() &&
                             memo.store == &frames && memo.first_record == first_record &&
                             memo.tree_moves == tree_moves;
    if (memo_usable && push_global_function(L, kVisibleSyncSet)) {
        lua_pushboolean(L, 1);
        ScriptDeadline deadline(world.vm());
        if (protected_call(L, 1, 1) && lua_istable(L, -1) && lua_topointer(L, -1) == memo.list &&
            sync_from_memo(L, frames, memo, slots, lua_gettop(L), functions, digests, round,
                           marks && memo.mark_count == marks)) {
            memo.mark_count = marks;
            return memo.shown_records;
        }
    }
    lua_settop(L, slots.parent_key);

    memo.valid = false;
    memo.mark_count.reset();
    memo.entries.clear();
    memo.shown_records.clear();
    if (!push_global_function(L, kVisibleSyncSet)) return {};
    {
        ScriptDeadline deadline(world.vm());
        if (!protected_call(L, 0, 1)) return {};
    }
    if (!lua_istable(L, -1)) return {};
    int set = lua_gettop(L);
    std::vector<std::uint32_t>& ids = memo.shown_records;
    for (int i = 1;; ++i) {
        lua_rawgeti(L, set, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        VisibleSyncMemo::Entry entry{FrameLayoutDag::kNoFrame, nullptr, VisibleSyncMemo::Shown::Other};
        if (lua_istable(L, -1)) {
            int frame = lua_gettop(L);
            entry.shown = visible_shown_state(L, slots, frame);
            entry.parent = visible_parent_of(L, slots, frame);
            const bool hidden = entry.shown == VisibleSyncMemo::Shown::False;
            // The id stays on the stack while it is used: a view of it
            // needs no copy.
            lua_pushvalue(L, id_key);
            lua_rawget(L, frame);
            std::optional<std::string_view> id;
            if (lua_type(L, -1) == LUA_TSTRING) {
                std::size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                id = std::string_view(text, length);
            }
            std::uint32_t index = id ? frames.index_of_at(*id, static_cast<std::size_t>(i)) : FrameLayoutDag::kNoFrame;
            bool marked = changed == 0;
            if (changed != 0) {
                lua_pushvalue(L, frame);
                lua_rawget(L, changed);
                marked = lua_toboolean(L, -1) != 0;
                lua_pop(L, 1);
            }
            // A record handed out for change since its last read has lost
            // its read mark: it may differ from its table now.
            if (marked || !own_functions || index == FrameLayoutDag::kNoFrame || frames.read_mark(index) == 0) {
                read_frame_table(frames, L, frame, functions, true);
                if (index == FrameLayoutDag::kNoFrame && id) index = frames.index_of_at(*id, static_cast<std::size_t>(i));
                if (index != FrameLayoutDag::kNoFrame) {
                    frames.set_read_mark(index, digests.read_mark(frame, functions).value_or(0));
                }
                if (changed != 0 && !world.change_marks_kept()) {
                    lua_pushvalue(L, frame);
                    lua_pushnil(L);
                    lua_rawset(L, changed);
                }
            } else if ((round + index) % kVerifiedShare == 0) {
                verify_listed_frame(L, frames, index, frame, functions, digests);
            } else if (FrameTableDigests::asks_lua(frames.read_mark(index))) {
                refresh_lua_answers(frames, index, L, frame, functions);
            }
            if (!hidden && index != FrameLayoutDag::kNoFrame) ids.push_back(index);
            entry.index = index;
            lua_pop(L, 1);
        }
        memo.entries.push_back(entry);
        lua_pop(L, 1);
    }
    memo.valid = true;
    memo.vm_generation = world.vm_generation();
    memo.list = lua_topointer(L, set);
    memo.store = &frames;
    memo.first_record = frames.size() > 0 ? &frames.record_at(0) : nullptr;
    memo.tree_moves = tree_moves;
    // The walk cleared the mark of every frame it listed, unless marks are
    // kept.
    memo.mark_count = changed != 0 && !world.change_marks_kept() ? marks : std::nullopt;
    return ids;
}

bool send_key_input(World& world, const std::string& kind, const std::string& value) {
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!push_global_function(L, kKeyInput)) return false;
    lua_pushlstring(L, kind.data(), kind.size());
    lua_pushlstring(L, value.data(), value.size());
    return call_for_truth(world, 2);
}

bool set_edit_mode_bar_enabled(World& world, std::int64_t bar, bool enabled) {
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!push_global_function(L, kSetEditModeBarEnabled)) return false;
    lua_pushnumber(L, static_cast<double>(bar));
    lua_pushboolean(L, enabled ? 1 : 0);
    return call_for_truth(world, 2);
}

bool set_edit_mode_system_setting(World& world, std::int64_t system, std::int64_t index, std::int64_t setting,
                                  std::int64_t value) {
    lua_State* L = world.state();
    StackGuard guard(L);
    if (!push_global_function(L, kSetEditModeSystemSetting)) return false;
    for (std::int64_t number : {system, index, setting, value}) lua_pushnumber(L, static_cast<double>(number));
    return call_for_truth(world, 4);
}

std::size_t install_widget_doc_defaults(World& world,
                                        const std::vector<std::pair<std::string, DocumentedApiSignature>>& records) {
    std::unordered_map<std::string, std::vector<std::string>> methods;
    for (const auto& [key, signature] : records) methods.insert_or_assign(key, signature.return_defaults);
    std::size_t count = methods.size();
    world.stores().api_docs.write([&](ApiDocStore& docs) { docs.widget_methods = std::move(methods); });
    // A deferred first state has no stub cache; the next set-up starts empty.
    if (!world.bootstrapped()) return count;
    if (auto reset = call_global(world.vm(), kResetWidgetStubCache); !reset) {
        report_host_call_error(world, kResetWidgetStubCache, reset.error());
    }
    return count;
}

std::vector<std::pair<std::string, std::string>> get_binding_contexts(World& world) {
    return world.stores().binding_contexts.copy();
}

Result<CompanionImport, std::string> parse_companion_saved_variables(std::string_view text,
                                                                     std::chrono::milliseconds budget,
                                                                     std::size_t memory_limit) {
    auto vm = LuaVm::create();
    if (!vm) return unexpected(std::string("a Lua state for the SavedVariables couldn't be created"));
    vm->set_memory_limit(memory_limit);
    lua_State* L = vm->state();
    strip_libraries(L);
    {
        ScriptDeadline deadline(*vm, budget);
        if (!text.empty() && static_cast<unsigned char>(text.front()) == 0x1B) {
            return unexpected(std::string("syntax error: ") + kCompanionChunk +
                              ": precompiled binary chunks are not loaded; only Lua source text is accepted.");
        }
        CompileJob job{text};
        lua_pushcfunction(L, compile_text);
        lua_pushlightuserdata(L, &job);
        auto loaded = protected_call(L, 1, 1);
        if (!loaded) return unexpected("syntax error: " + loaded.error().text());
        auto ran = protected_call(L, 0, 0);
        if (!ran) return unexpected(ran.error().text());
    }
    const std::optional<JsonValue> database = read_global_as_json(L, "SKV_CompanionDB");
    const std::optional<JsonValue> timelines = read_global_as_json(L, "SKV_RecordedTimelinesDB");
    return import_companion_envelope(database, timelines);
}

}  // namespace skv::lua
