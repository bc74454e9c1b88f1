#pragma once
// Running a chunk so that an error leaves a picture of the stack: every
// frame with its locals and upvalues, the nil that caused the error marked.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/lua/lua_vm.h"

namespace skv::lua {

struct CapturedVariable {
    std::string name;
    std::string type;
    std::string value;
    bool is_nil = false;
    bool operator==(const CapturedVariable&) const = default;
};

struct CapturedFrame {
    std::uint32_t index = 0;
    std::string source;
    std::int64_t line = 0;
    std::string function_name;
    std::string note;
    std::vector<CapturedVariable> locals;
    std::vector<CapturedVariable> upvalues;
};

// The last captured crash of a world.
struct CapturedCrash {
    std::optional<std::string> error_message;
    std::vector<CapturedFrame> frames;
};

// Registry key under which the set-up keeps the debug library, since the
// bootstrap removes the global.
inline constexpr const char* kDebugLibraryKey = "skv_debug_lib";

// Compiles `source` as "@" + name and runs it under the crash inspector.
// Returns nothing when it ran, or the error text when it failed to compile
// (crash left alone) or raised (crash replaced with the captured stack).
std::optional<std::string> run_debug_chunk(LuaVm& vm, CapturedCrash& crash, std::string_view source,
                                           const std::string& chunk_name);

// With the compiled chunk on top of the stack (popped), runs it under the
// inspector. On failure fills `frames` and returns the error text; nothing
// on success or when the inspector itself could not run.
std::optional<std::string> inspect_chunk_call(LuaVm& vm, std::vector<CapturedFrame>& frames);

}  // namespace skv::lua
