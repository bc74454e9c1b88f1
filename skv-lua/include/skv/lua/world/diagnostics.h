#pragma once
// Everything the Lua world tells the developer leaves it through a few
// native functions that each append one record to one of the World's four
// queues; the VM pump takes them from there.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/dev_log_category.h"
#include "skv/core/source_place.h"
#include "skv/lua/vm/debug_chunk.h"
#include "skv/lua/world/world_store.h"

struct lua_State;

namespace skv::lua {

class World;
struct LuaError;

// One record of the diagnostic queue: what the dev log's push takes.
struct VmLogRecord {
    std::string time;
    std::string message;
    DevLogCategory category;
    // A script error's stack where it was raised, innermost first, with
    // the locals and upvalues of the addon's frames; shared, since a repeat
    // of the error at every frame hands the same picture on.
    std::shared_ptr<const std::vector<CapturedFrame>> frames;
    // For a script error, whether Blizzard's code raised it, as the
    // bootstrap judged by where it was raised; absent for the host's lines.
    std::optional<bool> blizzard;
    bool operator==(const VmLogRecord&) const = default;
};

enum class AddonMessageDirection { Sent, Received, Dropped };

struct AddonMessageRecord {
    std::string time;
    AddonMessageDirection direction = AddonMessageDirection::Dropped;
    std::string prefix;
    std::string text;
    std::string chat_type;
    std::string sender;
    std::string target;
    std::optional<std::string> reason;
    bool operator==(const AddonMessageRecord&) const = default;
};

struct DiagnosticQueues {
    QueueStore<VmLogRecord> log_records;
    QueueStore<std::string> printed_lines;
    QueueStore<ConflictRecord> conflicts;
    QueueStore<AddonMessageRecord> addon_messages;
};

// Registers, in this order: __host_c_skv_log, __host_wow_print,
// __host_addon_message, __host_lua_error, __host_unimplemented_api_warn,
// __host_ui_warn, __host_record_conflict, __host_setglobal_sites,
// __host_taint_blocked_warn, __host_protected_call_warn,
// __host_secure_action_log, __host_precise_ms. Each captures copies of the
// queue handles it pushes to; the clock counts from `clock_origin`. With
// `built_bootstrap` (the state runs the program's own bootstrap, not one a
// test gave), a captured frame in the bootstrap's chunk names the file and
// line it comes from.
void register_diagnostic_functions(lua_State* L, const DiagnosticQueues& queues,
                                   std::chrono::steady_clock::time_point clock_origin, bool built_bootstrap = false);

// The stack of L from `level` (counted as debug.getinfo counts) up, as
// debug.traceback("", level) writes it, with the file names Lua cut given
// whole: the text a failure's traceback shows. Reads the stack only.
std::string stack_traceback_text(lua_State* L, int level);

// Puts the error of a call the host made into Lua (`what` names the
// function or the value) on the dev log as a Lua error, with the host's
// file and line, so that a failing call into the bootstrap is never silent.
void report_host_call_error(World& world, std::string_view what, const LuaError& error,
                            SourcePlace where = SourcePlace::current());

}  // namespace skv::lua
