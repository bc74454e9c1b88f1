#pragma once
// Syncing single frames on demand (the frame-information tool describes one
// frame without copying a whole UI of tens of thousands), and the small
// readers that turn the result tables of a few bootstrap functions into host
// records. Nothing here raises: a missing global, a failed call or a field
// of the wrong kind gives none or the stated default. The readers read one
// level of their table and never follow references further, so a table
// that refers to itself cannot make them loop.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "skv/frame_engine/anchor_layout.h"
#include "skv/frame_engine/frame_record.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/lua/frames/frame_bridge.h"

struct lua_State;

namespace skv::lua {

class World;

struct FrameChildEntry {
    std::string id;
    FrameType frame_type = FrameType::Frame;
    bool shown = false;
    bool operator==(const FrameChildEntry&) const = default;
};

struct FrameIdMatch {
    std::string id;
    std::optional<std::string> addon;
    bool operator==(const FrameIdMatch&) const = default;
};

struct EditModeSettingOption {
    std::int64_t value = 0;
    std::string text;
    bool operator==(const EditModeSettingOption&) const = default;
};

struct EditModeVisibilitySetting {
    std::int64_t setting = 0;
    std::string label;
    std::optional<std::int64_t> value;
    std::vector<EditModeSettingOption> options;
    bool operator==(const EditModeVisibilitySetting&) const = default;
};

struct EditModeSystemFrame {
    std::int64_t system = 0;
    std::int64_t index = 0;
    std::string name;
    std::optional<std::string> frame;
    bool shown = false;
    std::optional<bool> bar_enabled;
    std::optional<EditModeVisibilitySetting> visibility;
    bool operator==(const EditModeSystemFrame&) const = default;
};

// Syncs the frame and what places it (`__SKV_FrameDetailSyncSet`) into the
// store; answers the frame's children, or none when no Lua object has the id.
std::optional<std::vector<FrameChildEntry>> sync_frame_detail(World& world, FrameLayoutDag& store,
                                                              const std::string& id);

// Syncs the frames of `__SKV_FRAMES_BY_ID` with these ids; unknown ids are skipped.
void sync_frames_by_id(World& world, FrameLayoutDag& store, const std::vector<std::string>& ids);

// Readers of one value at a stack index.
std::optional<FrameChildEntry> read_frame_child_entry(lua_State* L, int index);
std::optional<FrameIdMatch> read_frame_id_match(lua_State* L, int index);
std::optional<std::string> read_mask_id(lua_State* L, int index);
std::optional<EditModeSettingOption> read_edit_mode_option(lua_State* L, int index);
std::optional<EditModeSystemFrame> read_edit_mode_system_frames(lua_State* L, int index);

// The geometry part of table[key] when that is a frame table, read as
// read_frame_geometry reads it.
std::optional<FrameGeometry> read_frame_part_by_key(lua_State* L, int table, BridgeFunctions functions,
                                                    const std::string& key);

}  // namespace skv::lua
