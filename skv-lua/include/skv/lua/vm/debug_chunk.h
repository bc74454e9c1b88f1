#pragma once
// Running a chunk so that an error leaves a picture of the stack: every
// frame with its locals and upvalues, the nil that caused the error marked.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/lua/vm/lua_vm.h"

struct lua_State;

namespace skv::lua {

struct CapturedVariable {
    std::string name;
    std::string type;
    std::string value;
    bool is_nil = false;
    bool operator==(const CapturedVariable&) const = default;
};

struct CapturedFrame {
    std::uint64_t index = 0;
    std::string source;
    // -1 for a C function.
    std::int64_t line = 0;
    std::string function_name;
    // What was running: "Error while {addon} was loading {path}" for an addon
    // file, a fixed note for the debug chunk runner.
    std::string context;
    std::vector<CapturedVariable> locals;
    std::vector<CapturedVariable> upvalues;
    // The program's own code (the bootstrap, a C function, a tail call):
    // it says nothing about the addon, so views fold it away.
    bool own = false;
    // For a line of the built bootstrap's one chunk, the file and line of
    // skv-lua/bootstrap/ it comes from ("frames/frames.lua:301"); else empty.
    std::string bootstrap_place;
};

// The last captured crash of a world.
struct CapturedCrash {
    std::optional<std::string> error_message;
    std::vector<CapturedFrame> frames;
    // Raised as a file of Blizzard's own addons loaded.
    bool blizzard = false;
};

// Registry key under which the set-up keeps the debug library, since the
// bootstrap removes the global.
inline constexpr const char* kDebugLibraryKey = "skv_debug_lib";

// Keeps the global `debug` under kDebugLibraryKey in the registry.
void keep_debug_library(lua_State* L);

// Registry key of the Lua library as the bootstrap left it: the base
// functions, the string, table and math tables the bootstrap calls (copies
// of the globals'), their aliases, and `_G`. The host's own Lua (the crash
// inspector, the test runner, its fixed programs) calls these, since the
// addon code it runs or reports on may have taken the globals away. Other
// names, read or stored, reach the global table. The bootstrap hands the
// environment over in the global kOwnEnvironmentGlobal.
inline constexpr const char* kOwnLibraryKey = "skv_own_library";
inline constexpr const char* kOwnEnvironmentGlobal = "__SKV_OWN_ENVIRONMENT";

// Keeps the library under kOwnLibraryKey and removes the global that
// handed it over; called once the bootstrap ran.
void keep_own_library(lua_State* L);

// Makes the library the environment of the function on top of the stack,
// when the state keeps one.
void use_own_library(lua_State* L);

// Compiles `source` as "@" + name and runs it under the crash inspector.
// Returns nothing when it ran, or the error text when it failed to compile
// (crash left alone) or raised (crash replaced with the captured stack).
std::optional<std::string> run_debug_chunk(LuaVm& vm, CapturedCrash& crash, std::string_view source,
                                           const std::string& chunk_name);

// What running a chunk under the inspector gave.
struct InspectedCall {
    bool ok = false;
    std::string error;                  // when not ok
    std::vector<CapturedFrame> frames;  // when not ok
};

// With the compiled chunk on top of the stack (popped) and `args` values
// above it (popped), runs the chunk with those arguments under the
// inspector. When ok and `keep_result`, the chunk's first result is left on
// the stack. Nothing when the inspector itself could not run. Each frame
// gets `context`.
std::optional<InspectedCall> inspect_chunk_call(LuaVm& vm, int args, const std::string& context, bool keep_result);

}  // namespace skv::lua
