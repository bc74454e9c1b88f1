#pragma once
// The operations through which the rest of the application asks the Lua
// world something or tells it something outside the load sequence: probing
// an API through its noisy stub, addon CPU and memory figures, settings
// categories, addon-message prefixes, the requests Lua raises by setting
// globals (close the mailbox or auction house, change the target), the
// inspector's edit, the per-frame sync of visible frames, keyboard input,
// Edit Mode switches, the widget-method defaults, and the companion
// addon's SavedVariables read in a Lua state of their own. No Lua error
// leaves any of them: each has a fixed answer when Lua fails.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "skv/casc/api_documentation_records.h"
#include "skv/core/companion_envelope.h"
#include "skv/core/result.h"
#include "skv/core/world_state.h"
#include "skv/lua/world/diagnostics.h"
#include "skv/lua/vm/lua_vm.h"

namespace skv {
class FrameLayoutDag;
}

namespace skv::lua {

class World;

// The highest line a probe label may ask for. The call is placed on its line
// by line feeds in front of it, so a label cannot ask for more than this.
inline constexpr std::uint64_t kMaxProbeLine = 1'000'000;

// Calls an API as the debug menu does ("@" + the label's file, the call on
// the label's line) and answers the warning its stub pushed, or a record
// saying it was called when it pushed none.
VmLogRecord probe_api_call(World& world, const EngineWorldState& state, const std::string& api_name,
                           const std::string& arguments, const std::string& source_label, const std::string& time);

struct AddonUsage {
    double cpu_ms = 0;
    double memory_kb = 0;
    bool operator==(const AddonUsage&) const = default;
};

AddonUsage read_addon_cpu_and_memory(World& world, const std::string& addon);
// One pair per name, in order; all zeros when any figure cannot be read.
std::vector<AddonUsage> addon_cpu_memory_usage(World& world, const std::vector<std::string>& addons);

struct SettingsCategory {
    std::string name;
    std::optional<std::string> frame_name;
    std::uint32_t id = 1;
    bool operator==(const SettingsCategory&) const = default;
};
struct SettingsCategoryList {
    std::optional<std::string> active;
    std::vector<SettingsCategory> categories;
};
SettingsCategoryList list_settings_categories(World& world);

std::vector<std::string> list_addon_message_prefixes(World& world);

// True once after Lua set the request global to true; the global is cleared.
bool take_mailbox_close_request(World& world);
bool take_auction_house_close_request(World& world);

// What Lua asks the host to make the target.
struct TargetPlayer {
    bool operator==(const TargetPlayer&) const = default;
};
struct TargetClear {
    bool operator==(const TargetClear&) const = default;
};
struct TargetMember {
    std::string name;
    std::string realm;
    bool operator==(const TargetMember&) const = default;
};
using TargetRequest = std::variant<TargetPlayer, TargetMember, TargetClear>;

// Takes what __SKV_TARGET_REQUEST holds (the global becomes nil); a value
// that is not a table answers nothing.
std::optional<TargetRequest> take_target_request(World& world);

// Stores the setting and, when the frame is not to show, hides the game's
// script error frame in the current state.
void set_script_errors_frame_shown(World& world, bool shown);

// Writes the inspector's values into the Lua frame and the store's record,
// then syncs the store from Lua. `strata` is 0 (WORLD) to 8 (TOOLTIP).
void apply_inspector_edit(World& world, const std::string& frame_id, float width, float height, float scale,
                          std::uint8_t strata, std::uint32_t level, bool shown, float x, float y,
                          FrameLayoutDag& frames);

// Copies the visible set into the store; answers the ids of its shown frames.
std::vector<std::string> sync_visible_frames(World& world, FrameLayoutDag& frames);

// The same, answering the shown frames' record numbers in the store: what
// the drawn frames use, with no id copied or looked up twice.
std::vector<std::uint32_t> sync_visible_records(World& world, FrameLayoutDag& frames);

// What a drawn frame's visible sync would find changed since an earlier
// stamp, in counts the bootstrap keeps as the frames change: the marks it
// made on frame tables it wrote (a table's first write since the last sync
// makes one), the moves in the frame tree, the changes of shown flags and
// the frames created. Between two equal stamps no frame table that a drawn
// frame read was written, and no frame showed that it didn't read.
struct FramePictureStamp {
    double marks = 0;
    double tree_moves = 0;
    double shown_moves = 0;
    std::size_t frames = 0;
    std::uint64_t vm_generation = 0;
    bool operator==(const FramePictureStamp&) const = default;
};

// None when the world can't vouch for its frames that way: it keeps no
// count of its marks, or a read of the frames calls functions other than
// the bootstrap's own, whose answers no mark covers.
std::optional<FramePictureStamp> frame_picture_stamp(World& world);

// "char" with typed text or "key" with a key name; true when a frame took it.
bool send_key_input(World& world, const std::string& kind, const std::string& value);

bool set_edit_mode_bar_enabled(World& world, std::int64_t bar, bool enabled);
bool set_edit_mode_system_setting(World& world, std::int64_t system, std::int64_t index, std::int64_t setting,
                                  std::int64_t value);

// Replaces the documented widget-method defaults (a later record of the same
// key wins) and drops the widget stubs made from the old ones.
std::size_t install_widget_doc_defaults(World& world,
                                        const std::vector<std::pair<std::string, DocumentedApiSignature>>& records);

std::vector<std::pair<std::string, std::string>> get_binding_contexts(World& world);

// Reads the companion addon's SavedVariables file. The file is written by
// the game but lies in a folder anyone can write, so it is run like addon
// code and no further: text only, as the chunk "SKV_Companion.lua", in a Lua
// state of its own that reaches no library (the World's state is not
// touched), under addon code's instruction and memory limits (tests give
// smaller ones). Imports the envelopes of SKV_CompanionDB and
// SKV_RecordedTimelinesDB; fails with the Lua error's text when the state
// cannot be made or the chunk fails.
Result<CompanionImport, std::string> parse_companion_saved_variables(
    std::string_view text, std::chrono::milliseconds budget = LuaVm::kDefaultScriptBudget,
    std::size_t memory_limit = LuaVm::kDefaultMemoryLimit);

}  // namespace skv::lua
