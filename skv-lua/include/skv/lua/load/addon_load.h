#pragma once
// Loading one addon into the World's Lua state, one step at a time: begin
// (the addon's namespace table), one call per file of its load plan (Lua
// files under the crash inspector, XML files through the bootstrap's XML
// loader), and finish (ADDON_LOADED, the frames the load made, the addon's
// CPU and memory figures). A failing file never stops the load.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/addon_loader/xml_reader.h"
#include "skv/core/result.h"
#include "skv/lua/vm/lua_vm.h"

struct lua_State;

namespace skv::lua {

class World;

struct AddonLoadContext {
    bool is_blizzard = false;
    // Heap KB at begin for an addon of the developer's; the summed growth of
    // its steps for a Blizzard addon.
    double memory_kb = 0;
    std::string addon_name;
    std::vector<std::string> errors;
    // The compiler's message ("path:line: ...") for each file that didn't
    // compile: none of its code ran, which a reload must not pass off as
    // having loaded the addon.
    std::vector<std::string> compile_errors;
    std::chrono::nanoseconds elapsed{0};
    // Registry reference of the namespace table every file receives, in the
    // Lua state of `generation`.
    int namespace_ref = -2;
    std::uint64_t generation = 0;
    std::size_t frames_before = 0;
};

Result<AddonLoadContext, std::vector<std::string>> begin_addon_load(World& world, const std::string& addon_name);

// Runs one Lua file as "@" + path with (addon name, namespace) as `...`.
void run_addon_lua_file(World& world, AddonLoadContext& context, const std::string& path, std::string_view source);

// Pushes the `elements` table of an XML file (one converted element tree per
// index), or fails with the error's text.
using PushXmlElements = std::function<LuaResult<void>(lua_State*)>;

// Hands an XML file's elements to __SKV_LoadXml(path, elements).
void run_addon_xml_file(World& world, AddonLoadContext& context, const std::string& path,
                        const PushXmlElements& push_elements);

// Hands the converted elements of an XML file to __SKV_LoadXml.
void run_addon_xml_file(World& world, AddonLoadContext& context, const std::string& path,
                        const std::vector<XmlElement>& elements);

// Reads the frame tables that a load made into the frame store: called with
// the index of the list __SKV_FramesOfLoad returned.
using FrameListReader = std::function<void(lua_State*, int list_index)>;

// Marks the addon loaded, fires ADDON_LOADED, reads its frames and records
// its figures; returns the load's errors (empty when it had none) as UTF-8
// text, with U+FFFD where a message quoted bytes that aren't.
std::vector<std::string> finish_addon_load(World& world, AddonLoadContext&& context,
                                           const FrameListReader& read_frames = {});

// Reads and empties the enable changes that addon code made, sorted by name.
std::vector<std::pair<std::string, bool>> take_addon_enable_changes(World& world);

}  // namespace skv::lua
