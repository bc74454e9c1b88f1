#pragma once
// The one road from the Lua world's frame tables to the frame engine's
// store: a frame table is read key by key into the record of the same frame
// id, created when the store lacks it. The frame engine never looks into
// Lua itself; it lays out and draws what the bridge copied.
//
// The bridge never fails: a missing or unusable value takes its field's
// default, a table without a usable id is skipped, and an error raised by
// the snapshot or placement function leaves the frame without a widget or
// a placement.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "skv/core/result.h"
#include "skv/frame_engine/anchor_layout.h"
#include "skv/frame_engine/frame_record.h"
#include "skv/frame_engine/frame_store.h"

struct lua_State;

namespace skv::lua {

class World;

// The Lua functions a read may call, as stack indices of the calling
// code's frame; 0 = none. An `own_` flag says the function is the one the
// program's bootstrap defined, which answers nil for a table that holds
// none of the fields its answer comes from: a read calls it only for a
// table that holds one. A sync asks about tens of thousands of frames, and
// the calls were a third of its time.
struct BridgeFunctions {
    int snapshot = 0;
    int placement = 0;
    bool own_snapshot = false;
    bool own_placement = false;
};

struct FontStringText {
    std::string text;
    TextStyle style;
};

// A font string's non-empty text with its style: present when `_type` is
// "FontString" in any letter case and `_text` a non-empty string.
std::optional<FontStringText> read_font_string_text(lua_State* L, int table);

// The geometry part of a frame table: what layout reads of it. Calls the
// placement function of `functions` with the table, the bootstrap's own
// only for a table that holds a field its answer comes from.
FrameGeometry read_frame_geometry(lua_State* L, int table, BridgeFunctions functions);

// Copies one frame table into its record. The placement function runs
// before any field but the id and shown flag is read, and the snapshot
// function after the rest. With `hidden_geometry_only`, a hidden frame the
// store already holds gets only its geometry refreshed and the snapshot
// function is not called.
void read_frame_table(FrameLayoutDag& store, lua_State* L, int table, BridgeFunctions functions,
                      bool hidden_geometry_only);

// Copies every frame the Lua world has created (`__SKV_FRAMES`, in creation
// order) into the store.
void sync_frames_from_lua(World& world, FrameLayoutDag& store);

// How many frames the engine's own (`builtin`) and those the Lua world has
// created come to, once each is ordered after the frames its anchors are
// relative to, or the first anchor cycle or missing anchor target: what
// layout_all_frames answers for the store a read of every frame would
// make, read from the frame tables without that store and its memory.
Result<std::size_t, AnchorError> order_frames_by_anchors(World& world, const FrameLayoutDag& builtin);

// Lays out the message frames whose messages changed since their last
// layout (with `visible_only`, those of them that are visible), so that a
// read of the frames finds their lines; every sync below does it first.
void lay_out_message_frames(World& world, bool visible_only);

// Where a read of every frame left the store: a later read need copy only
// the frames created since, those marked as changed since (the bootstrap's
// `__SKV_CHANGED_FRAMES`) and those whose read calls Lua code.
struct FrameReadPoint {
    // The length of the frame list at the read.
    int frame_count = 0;
    // The list positions of the frames whose read called Lua code.
    std::vector<int> calling_lua;
};

// Copies every frame the Lua world has created into the store, as
// sync_frames_from_lua, then clears the change marks; answers the point a
// read of the changes starts from, or none when the world keeps no change
// marks or the bridge's functions are not the bootstrap's own (a read may
// then depend on more than the marks cover).
std::optional<FrameReadPoint> sync_frames_and_clear_marks(World& world, FrameLayoutDag& store);

// Copies into a store that a read of every frame left at `since` (and that
// nothing but reads of the marked frames changed after) what a read of
// every frame would copy now: the frames created since, the marked ones,
// whose marks it clears, and those whose read called Lua code. Answers
// false, having copied nothing, when the bridge's functions are no longer
// the bootstrap's own or the world keeps no change marks: the caller then
// reads every frame.
bool sync_frames_changed_since(World& world, FrameLayoutDag& store, const FrameReadPoint& since);

// Copies the frame tables of a list (the stack index of a Lua list, as
// __SKV_FramesOfLoad answers it) into the store.
void read_frame_list(FrameLayoutDag& store, lua_State* L, int list);

// A frame-list reader (see finish_addon_load) into the store that `store`
// answers when the frames are read: the application swaps its store when
// the world is rebuilt.
std::function<void(lua_State*, int)> frame_list_reader(std::function<FrameLayoutDag&()> store);

// Looks up `__SKV_WidgetSnapshot` and `__SKV_PlacementOf` (raw globals) and
// pushes each that is a function; returns their indices. The caller pops
// what was pushed (the stack top before the call).
BridgeFunctions push_bridge_functions(lua_State* L);

// Records the current `__SKV_WidgetSnapshot` and `__SKV_PlacementOf` as the
// ones the program's own bootstrap defined; call it right after that
// bootstrap ran, and for no other.
void note_own_bridge_functions(lua_State* L);

// Asks the bootstrap's own placement and snapshot functions again for the
// frame table at `table`, whose record `index` is otherwise as the table
// stands (its read mark says so), and changes the record only where an
// answer differs, keeping its read mark. A hidden frame's widget is left
// as it is, as a read of a hidden frame leaves it.
void refresh_lua_answers(FrameLayoutDag& store, std::uint32_t index, lua_State* L, int table,
                         BridgeFunctions functions);

// Marks the frame table in the global `name` as changed, as the bootstrap
// marks a table whenever it writes a field the read looks at: the host's
// own writes into a frame table must reach the next visible sync too.
void mark_global_frame_changed(lua_State* L, const char* name);

// How many marks were made on unmarked tables of the changed-frames table
// at stack index `changed`, as the bootstrap counts them in its metatable;
// none when the table keeps no count. The count grows by one at least
// whenever a table without a mark gets one.
std::optional<double> frame_mark_count(lua_State* L, int changed);

// Digests of what read_frame_table reads of frame tables, so that a sync
// that runs every drawn frame copies only the tables that changed since
// its last copy. A digest covers every key the read looks at that shows
// on the screen, nested tables by their contents and frame tables they
// name by their ids, so any change a read would draw changes it. The scope pushes one table (the
// key strings it compares by address, kept in the registry for the life of
// the state) that the caller's stack reset removes.
class FrameTableDigests {
public:
    explicit FrameTableDigests(lua_State* L);

    // The table's digest (never 0), or none when a read of it would call
    // Lua code, whose answer depends on more than the table, or when its
    // nested tables are too deep or too large to digest.
    std::optional<std::uint64_t> digest(int table, BridgeFunctions functions);

    // The read mark a sync leaves on the table's record: the digest of its
    // fields, odd when the read calls the bootstrap's own functions for
    // the table. Such a record follows its fields by marks and digests as
    // any other, and the functions' answers, which depend on other tables
    // too, are asked for again at each sync (refresh_lua_answers). None
    // when a function is another's, or the table can't be digested.
    std::optional<std::uint64_t> read_mark(int table, BridgeFunctions functions);
    static bool asks_lua(std::uint64_t read_mark) { return (read_mark & 1) != 0; }

private:
    struct Walk;

    std::optional<std::uint64_t> fields_digest(int table);

    lua_State* L_;
    // Zero when the keys could not be pushed: then nothing is digested.
    int keys_ = 0;
    // Where the keys table holds `_dagId`.
    int dag_id_slot_ = 0;
    // How many keys the keys table holds: `_dagId` first, then the drawn
    // keys, whose texts (by the key's slot less one) name them in a digest.
    int key_count_ = 0;
    static constexpr std::size_t kSlots = 128;
    const char* drawn_keys_[kSlots] = {};
};

}  // namespace skv::lua
