/*
 * Carries one addon through its load and measures what the load cost. begin_addon_load makes a
 * context, each Lua or XML file then runs against it, and finish_addon_load marks the addon
 * loaded, fires ADDON_LOADED, books the figures and hands back the collected errors. The context
 * holds the namespace table's registry reference, the errors, the time and the memory figure, so a
 * failing file adds a message and the next can still run. take_addon_enable_changes stands apart
 * from this path: it drains a table of enable changes kept on the Lua side.
 */
#include "skv/lua/load/addon_load.h"

#include <lua5.1/lua.hpp>

#include <algorithm>

#include "skv/core/name_rules.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/vm/addon_chunk_names.h"
#include "skv/lua/vm/chunk_cache.h"
#include "skv/lua/vm/debug_chunk.h"
#include "skv/lua/frames/xml_lua.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/diagnostics.h"
#include "skv/lua/world/host_contract.h"
#include "skv/lua/world/world.h"
#include "vm/lua_stack_values.h"

namespace skv::lua {

using namespace bootstrap_global;

namespace {

double heap_kb(LuaVm& vm) { return static_cast<double>(vm.memory_bytes()) / 1024.0; }

// A null name sets the global to nil, which is how finish_addon_load says that no addon is
// loading.
void set_loading_addon(lua_State* L, const std::string* name) {
    if (name) lua_pushlstring(L, name->data(), name->size());
    else lua_pushnil(L);
    lua_setglobal(L, kCurrentLoadingAddon);
}

// Calls a bootstrap function; its first result by Lua truth, or `on_failure`
// when the call fails (the failure goes to the dev log).
bool call_for_truth(World& world, const char* name, const std::vector<JsonValue>& args, bool on_failure,
                    SourcePlace where = SourcePlace::current()) {
    auto called = call_global(world.vm(), name, args, 1);
    if (!called) {
        report_host_call_error(world, name, called.error(), where);
        return on_failure;
    }
    const JsonValue& first = called->front();
    // Only null and false count as false; zero and the empty string are true, as in Lua.
    return !first.is_null() && !(first.is_bool() && !first.as_bool());
}

// Blizzard addons run with the collector stopped, and their figure is the
// heap growth of their steps.
class BlizzardHeapWatch {
public:
    // With the collector stopped, garbage made by the step stays in the count instead of being
    // swept out of it. An inactive watch leaves the collector alone and reports zero, so callers
    // can add its figure for any addon.
    BlizzardHeapWatch(LuaVm& vm, bool active) : vm_(vm), active_(active) {
        if (!active_) return;
        lua_gc(vm_.state(), LUA_GCSTOP, 0);
        start_ = vm_.memory_bytes();
    }
    double growth_kb() const {
        if (!active_) return 0;
        std::size_t now = vm_.memory_bytes();
        // The sizes are unsigned, so a heap that shrank must not be subtracted. Growth from 10240
        // to 12288 bytes gives 2.0.
        return now > start_ ? static_cast<double>(now - start_) / 1024.0 : 0.0;
    }
    ~BlizzardHeapWatch() {
        if (active_) lua_gc(vm_.state(), LUA_GCRESTART, 0);
    }

private:
    LuaVm& vm_;
    bool active_;
    std::size_t start_ = 0;
};

// A message handler that appends Lua's stack traceback, as errors of the
// XML loader are reported.
int traceback_handler(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, kDebugLibraryKey);
    // Without the debug library or its traceback function, the pops bring the original error value
    // back to the top, and it is returned unchanged.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return 1;
    }
    lua_pushstring(L, message ? message : "(error object is not a string)");
    // Level 2 leaves out traceback itself (level 0) and this handler (level 1), so the trace
    // starts at what raised the error.
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

// Runs the compiled file with a plain protected call; its error's text, if any.
std::optional<std::string> run_without_inspector(World& world, const AddonLoadContext& context, const std::string& path,
                                                 std::string_view source) {
    lua_State* L = world.state();
    if (!run_named_chunk(L, world.chunk_cache(), addon_chunk_name(path), source)) return std::nullopt;
    // The chunk's two arguments, which an addon file reads from its `...`: the addon's name and
    // its namespace table.
    lua_pushlstring(L, context.addon_name.data(), context.addon_name.size());
    lua_rawgeti(L, LUA_REGISTRYINDEX, context.namespace_ref);
    ScriptDeadline deadline(world.vm());
    auto ran = protected_call(L, 2, 0);
    if (!ran) return short_file_labels(ran.error().text());
    return std::nullopt;
}

}  // namespace

Result<AddonLoadContext, std::vector<std::string>> begin_addon_load(World& world, const std::string& addon_name) {
    lua_State* L = world.state();
    AddonLoadContext context;
    context.addon_name = addon_name;
    context.is_blizzard = is_blizzard_addon(addon_name);
    // The registry reference made below belongs to this VM only; finish_addon_load compares the
    // generation before it releases it.
    context.generation = world.vm_generation();
    // The allocator's own count, garbage included: a full collection before
    // and after every addon cost more than the rest of a small addon's load.
    if (!context.is_blizzard) context.memory_kb = heap_kb(world.vm());
    // Strings' metatable is guarded by the client's restricted environment
    // before any addon of the user's runs; without the install's, the
    // bootstrap's stand-in guards it now.
    if (!context.is_blizzard) {
        using bootstrap_global::kProtectStringMetatable;
        if (auto guarded = call_global(world.vm(), kProtectStringMetatable); !guarded) {
            report_host_call_error(world, kProtectStringMetatable, guarded.error());
        }
    }
    lua_newtable(L);
    // luaL_ref pops the table and keeps it alive between files, so all of the addon's files share
    // one namespace.
    context.namespace_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    set_loading_addon(L, &addon_name);
    // The global is read raw, so no metamethod on the globals table can run or raise here, outside
    // a protected call.
    lua_pushstring(L, kFrames);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) context.frames_before = lua_objlen(L, -1);
    lua_pop(L, 1);
    return context;
}

// Failures go into the context and are not returned. The call has three outcomes: the file ran,
// the file raised, or the inspector gave no result and the file is run again plainly.
void run_addon_lua_file(World& world, AddonLoadContext& context, const std::string& path, std::string_view source) {
    auto start = std::chrono::steady_clock::now();
    LuaVm& vm = world.vm();
    lua_State* L = vm.state();
    {
        BlizzardHeapWatch heap(vm, context.is_blizzard);
        set_loading_addon(L, &context.addon_name);
        auto compiled = run_named_chunk(L, world.chunk_cache(), addon_chunk_name(path), source);
        if (!compiled) {
            std::string message = short_file_labels(compiled.error().text());
            // The message is kept twice: with the path in the general list, and bare in the list
            // of compile errors.
            context.errors.push_back("Syntax error in " + path + ": " + message);
            context.compile_errors.push_back(std::move(message));
        } else {
            lua_pushlstring(L, context.addon_name.data(), context.addon_name.size());
            lua_rawgeti(L, LUA_REGISTRYINDEX, context.namespace_ref);
            std::string where = "Error while " + context.addon_name + " was loading " + path;
            std::optional<InspectedCall> call;
            {
                // The deadline covers the file's own run alone; noting a module below gets a
                // deadline of its own.
                ScriptDeadline deadline(vm);
                call = inspect_chunk_call(vm, 2, where, true);
            }
            if (call && call->ok) {
                // A file that returns a value is noted as a module.
                if (!lua_isnil(L, -1) && push_global_function(L, kNoteModule)) {
                    lua_pushlstring(L, path.data(), path.size());
                    // From the top down lie the path, the function and the file's value, so the
                    // value is at -3. The call uses up the copy, and the pop below removes the
                    // original.
                    lua_pushvalue(L, -3);
                    ScriptDeadline deadline(vm);
                    if (auto noted = protected_call(L, 2, 0); !noted) {
                        report_host_call_error(world, kNoteModule, noted.error());
                    }
                }
                lua_pop(L, 1);
            } else if (call) {
                world.capture_crash(call->error, std::move(call->frames), context.is_blizzard);
                context.errors.push_back("Runtime error loading " + path + ": " + call->error);
            } else if (auto error = run_without_inspector(world, context, path, source)) {
                // The inspector could not run (it fails before the file does):
                // the file still runs, and its failure is still reported.
                context.errors.push_back("Runtime error loading " + path + ": " + *error);
            }
        }
        // Read while the watch still lives: once the collector restarts, a collection could hide
        // part of the growth.
        context.memory_kb += heap.growth_kb();
    }
    context.elapsed += std::chrono::steady_clock::now() - start;
}

// The stack from base + 1 holds the message handler, the loader, the path and whatever
// push_elements pushes, which must be exactly one value for the call's two arguments to line up.
void run_addon_xml_file(World& world, AddonLoadContext& context, const std::string& path,
                        const PushXmlElements& push_elements) {
    auto start = std::chrono::steady_clock::now();
    LuaVm& vm = world.vm();
    lua_State* L = vm.state();
    {
        BlizzardHeapWatch heap(vm, context.is_blizzard);
        set_loading_addon(L, &context.addon_name);
        int base = lua_gettop(L);
        std::optional<std::string> error;
        lua_pushcfunction(L, traceback_handler);
        if (!push_global_function(L, kLoadXml)) {
            error = "runtime error: the XML loader __SKV_LoadXml is missing";
        } else {
            lua_pushlstring(L, path.data(), path.size());
            auto pushed = push_elements(L);
            if (!pushed) {
                error = pushed.error().text();
            } else {
                ScriptDeadline deadline(vm);
                auto ran = protected_call(L, 2, 0, base + 1);
                if (!ran) error = "runtime error: " + short_file_labels(ran.error().message);
            }
        }
        // One reset serves every outcome: it removes the handler and anything a failed step left
        // above it.
        lua_settop(L, base);
        if (error) context.errors.push_back("Runtime error loading " + path + ": " + *error);
        context.memory_kb += heap.growth_kb();
    }
    context.elapsed += std::chrono::steady_clock::now() - start;
}

void run_addon_xml_file(World& world, AddonLoadContext& context, const std::string& path,
                        const std::vector<XmlElement>& elements) {
    // The reference capture holds because the other overload calls push_elements before it
    // returns. The conversion to Lua tables thus also counts towards the addon's time and memory.
    run_addon_xml_file(world, context, path, [&elements](lua_State* L) { return xml_elements_to_lua(L, elements); });
}

std::vector<std::string> finish_addon_load(World& world, AddonLoadContext&& context, const FrameListReader& read_frames) {
    auto start = std::chrono::steady_clock::now();
    LuaVm& vm = world.vm();
    lua_State* L = vm.state();
    const std::string& name = context.addon_name;
    {
        BlizzardHeapWatch heap(vm, context.is_blizzard);
        // Cleared before the event fires, so ADDON_LOADED handlers don't run with this addon named
        // as loading.
        set_loading_addon(L, nullptr);
        if (is_blizzard_addon(name)) call_for_truth(world, kInstallErrorFramePredicate, {}, false);
        // A failed call counts as loaded, so the event still fires; only an answer of nil or false
        // holds it back.
        bool loaded = call_for_truth(world, kMarkAddOnLoaded, {JsonValue(name), JsonValue(true)}, true);
        world.collect_pending_conflicts();
        if (loaded) call_for_truth(world, kFireEvent, {JsonValue("ADDON_LOADED"), JsonValue(name)}, false);
        context.memory_kb += heap.growth_kb();
    }
    if (!is_blizzard_addon(name) && read_frames && push_global_function(L, kFramesOfLoad)) {
        lua_pushlstring(L, name.data(), name.size());
        lua_pushnumber(L, static_cast<double>(context.frames_before));
        ScriptDeadline deadline(vm);
        if (protected_call(L, 2, 1)) {
            // The reader gets an absolute index, which stays right while it pushes values of its
            // own.
            if (lua_istable(L, -1)) read_frames(L, lua_gettop(L));
            lua_pop(L, 1);
        }
    }
    // The sum of the file steps and this one. Time the caller spends between steps isn't in it,
    // nor is begin_addon_load's.
    auto total = context.elapsed + (std::chrono::steady_clock::now() - start);
    double total_ms = std::chrono::duration<double, std::milli>(total).count();
    // For a user's addon memory_kb has held the heap size at the start until now: 5000 then and
    // 5300 now give 300, and a heap that a collection made smaller gives 0. For a Blizzard addon
    // it is already the sum of the steps' growth.
    if (!context.is_blizzard) context.memory_kb = std::max(heap_kb(vm) - context.memory_kb, 0.0);
    world.record_cpu_sample("AddOn Load: " + name, total_ms, context.memory_kb);
    for (auto [table, value] : {std::pair{kAddonCpuMs, total_ms}, std::pair{kAddonMemKb, context.memory_kb}}) {
        lua_pushstring(L, table);
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_istable(L, -1)) {
            lua_pushlstring(L, name.data(), name.size());
            lua_rawget(L, -2);
            // The figures add up over loads under one name: an entry of 12 and a new value of 5
            // give 17. A missing or non-numeric entry starts from zero.
            double current = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
            lua_pop(L, 1);
            lua_pushlstring(L, name.data(), name.size());
            lua_pushnumber(L, current + value);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
    // In another VM's registry the same number could name someone else's value, and releasing it
    // would free that slot.
    if (context.generation == world.vm_generation()) luaL_unref(L, LUA_REGISTRYINDEX, context.namespace_ref);
    // A message may quote the bytes of a file that isn't UTF-8 (Lua reads
    // bytes); the logs and reports it goes to hold text.
    for (std::string& error : context.errors) {
        if (!unicode::is_valid_utf8(error)) error = unicode::utf8_lossy(error);
    }
    // The parameter is an rvalue reference and errors is its member, so without the move the list
    // would be copied.
    return std::move(context.errors);
}

std::vector<std::pair<std::string, bool>> take_addon_enable_changes(World& world) {
    lua_State* L = world.state();
    std::vector<std::pair<std::string, bool>> changes;
    lua_pushstring(L, kAddonEnableChanges);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            // The type is tested before lua_tolstring, which would turn a number key into a string
            // in place and confuse lua_next.
            if (lua_type(L, -2) == LUA_TSTRING && lua_isboolean(L, -1)) {
                std::size_t size = 0;
                const char* key = lua_tolstring(L, -2, &size);
                changes.emplace_back(std::string(key, size), lua_toboolean(L, -1) != 0);
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    // lua_next gives no fixed order, so sorting makes the result the same for the same set of
    // changes.
    std::sort(changes.begin(), changes.end());
    // A fresh table takes the old one's place, so the next call doesn't report these changes
    // again.
    if (!changes.empty()) {
        lua_pushstring(L, kAddonEnableChanges);
        lua_newtable(L);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    return changes;
}

}  // namespace skv::lua
