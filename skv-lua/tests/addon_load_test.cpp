/*
 * Exercises an addon load from start to finish against a World. begin_addon_load hands out a
 * context, the run calls for Lua and XML files take it one after another, and finish_addon_load
 * consumes it by move and returns the error lines, so nothing may use the context after that.
 * Results are read from three places: those lines, Lua globals through evaluate, and the world's
 * last crash with its count. One test runs on the real bootstrap, the others on the small one
 * below.
 */
#include "skv/lua/load/addon_load.h"

#include <gtest/gtest.h>

#include <chrono>

#include "lua_test_support.h"
#include <lua5.1/lua.hpp>

#include "skv/lua/vm/debug_chunk.h"
#include "skv/lua/vm/lua_snippet.h"
#include "skv/lua/world/bootstrap.h"
#include "skv/lua/world/world.h"

namespace skv::lua {
namespace {

using test::evaluate;

// Stand-ins for the bootstrap's loader hooks: they record what the host asked.
constexpr const char* kBootstrap = R"(
EVENTS, MODULES, XML = {}, {}, {}
__SKV_ADDON_CPU_MS, __SKV_ADDON_MEM_KB, __SKV_FRAMES = {}, {}, {}
function __SKV_ApplyDocumentedStubs() end
function __SKV_MarkAddOnLoaded(name, loaded) return name ~= "OnlyBootstrap" end
function __SKV_FireEvent(event, name) EVENTS[#EVENTS + 1] = event .. ":" .. name end
function __SKV_NoteModule(path, value) MODULES[path] = value end
function __SKV_LoadXml(path, elements)
  XML[#XML + 1] = path .. ":" .. #elements
  if elements[1] == "bad" then error("bad element") end
end
function __SKV_FramesOfLoad(name, before) return { { name = name .. "Frame" } } end
)";

TEST(AddonLoad, AFailingFileKeepsWhatItDidAndTheLoadGoesOn) {
    World world(kBootstrap);
    auto context = begin_addon_load(world, "A");
    ASSERT_TRUE(context);
    std::string failing;
    for (int line = 1; line < 10; ++line) failing += "G" + std::to_string(line) + " = " + std::to_string(line) + "\n";
    failing += "local itemLink\nlocal n = itemLink.name\n";
    run_addon_lua_file(world, *context, "A/a.lua", failing);
    // The chunk gets the addon's name and a namespace table as its varargs. The table it returns
    // reaches __SKV_NoteModule under the file's path, where MODULES is checked below.
    run_addon_lua_file(world, *context, "A/b.lua", "local name, ns = ...\nns.seen = name\nreturn { ok = true }\n");
    run_addon_lua_file(world, *context, "A/c.lua", "local = 1");
    std::vector<std::string> frames_read;
    // The callback gets the stack index of the list that __SKV_FramesOfLoad returned. It pushes an
    // entry and then its name, so it pops two to leave the stack as found. The text is copied
    // first, because lua_tostring's pointer belongs to the value on the stack.
    auto errors = finish_addon_load(world, std::move(*context), [&](lua_State* L, int list) {
        lua_rawgeti(L, list, 1);
        lua_getfield(L, -1, "name");
        frames_read.push_back(lua_tostring(L, -1));
        lua_pop(L, 2);
    });

    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("Runtime error loading A/a.lua: A/a.lua:11: attempt to index local 'itemLink'", 0), 0u)
        << errors[0];
    EXPECT_EQ(errors[1].rfind("Syntax error in A/c.lua: syntax error: A/c.lua:1:", 0), 0u) << errors[1];
    EXPECT_EQ(evaluate(world.vm(), "G9"), "9");
    EXPECT_EQ(evaluate(world.vm(), "MODULES['A/b.lua'].ok"), "true");
    EXPECT_EQ(evaluate(world.vm(), "EVENTS[1]"), "ADDON_LOADED:A");
    EXPECT_EQ(evaluate(world.vm(), "__SKV_CURRENT_LOADING_ADDON"), "nil");
    EXPECT_EQ(frames_read, std::vector<std::string>{"AFrame"});
    // The load counts as one call, however many files it had.
    EXPECT_EQ(world.cpu_samples().samples().at("AddOn Load: A").calls, 1u);
    EXPECT_GE(std::stod(evaluate(world.vm(), "__SKV_ADDON_MEM_KB.A")), 0.0);

    // This is still the crash from a.lua: b.lua succeeded and c.lua never got past compiling, so
    // neither replaced it.
    const CapturedCrash& crash = world.last_crash();
    ASSERT_FALSE(crash.frames.empty());
    EXPECT_EQ(crash.frames[0].context, "Error while A was loading A/a.lua");
    EXPECT_EQ(crash.frames[0].function_name, "main chunk");
    bool marked = false;
    for (const CapturedVariable& local : crash.frames[0].locals) {
        if (local.name == "itemLink") marked = local.value.rfind("nil <-- Crash Cause (", 0) == 0;
    }
    EXPECT_TRUE(marked);
}

// Since error is a C function, it is the innermost frame, with source "[C]" and line -1 because C
// code has no current line. The addon's file comes second.
TEST(AddonLoad, ErrorRaisedThroughErrorHasTheCFunctionInnermost) {
    World world(kBootstrap);
    auto context = begin_addon_load(world, "B");
    run_addon_lua_file(world, *context, "B/b.lua", "error('boom')");
    finish_addon_load(world, std::move(*context));
    ASSERT_GE(world.last_crash().frames.size(), 2u);
    EXPECT_EQ(world.last_crash().frames[0].source, "[C]");
    EXPECT_EQ(world.last_crash().frames[0].line, -1);
    EXPECT_EQ(world.last_crash().frames[1].source, "B/b.lua");
}

// With the whole bootstrap the crash's stack is the file's own frames and
// the C functions it called: the xpcall the program runs the file through,
// and the trampolines behind it, are left out with their locals.
TEST(AddonLoad, TheCapturedCrashLeavesTheHostsOwnFramesOut) {
    World world{std::string(bootstrap_source())};
    struct Case { const char* code; std::vector<std::string> frames; };
    for (const Case& c : {Case{"local a, b = 1, 2\n\n\n\n\n\n\n\nlocal arg = nil\nlocal x = arg.field\n",
                               {"main chunk F/f1.lua:10"}},
                          Case{"local function inner() error('boom') end\ninner()\n",
                               {"error [C]:-1", "inner F/f1.lua:1", "main chunk F/f1.lua:2"}}}) {
        auto context = begin_addon_load(world, "F");
        ASSERT_TRUE(context.has_value());
        run_addon_lua_file(world, *context, "F/f1.lua", c.code);
        finish_addon_load(world, std::move(*context));
        std::vector<std::string> frames;
        for (const CapturedFrame& frame : world.last_crash().frames) {
            frames.push_back(frame.function_name + " " + frame.source + ":" + std::to_string(frame.line));
        }
        EXPECT_EQ(frames, c.frames) << c.code;
    }
}

// Each crash the world catches counts, whether a file of an addon raised it
// or a debug chunk did; a file that fails to compile, or a chunk that does,
// ran nothing and catches none. The application tells by the count whether
// the crash it shows came before or after a load.
TEST(AddonLoad, EveryCaughtCrashIsCounted) {
    World world(kBootstrap);
    EXPECT_EQ(world.crashes_captured(), 0u);
    auto context = begin_addon_load(world, "C");
    run_addon_lua_file(world, *context, "C/fine.lua", "local x = 1\n");
    run_addon_lua_file(world, *context, "C/bad.lua", "local = 1");
    EXPECT_EQ(world.crashes_captured(), 0u);
    run_addon_lua_file(world, *context, "C/a.lua", "error('first')");
    run_addon_lua_file(world, *context, "C/b.lua", "error('second')");
    finish_addon_load(world, std::move(*context));
    EXPECT_EQ(world.crashes_captured(), 2u);
    ASSERT_TRUE(world.last_crash().error_message);
    EXPECT_NE(world.last_crash().error_message->find("second"), std::string::npos);

    // The result tests true when the chunk failed to compile or to run, and false when it ran
    // through. A compile failure leaves the last crash as it was, here the one with 'second'.
    EXPECT_TRUE(world.run_debug_chunk("local = ", "SKV_Broken.lua"));
    EXPECT_EQ(world.crashes_captured(), 2u);
    EXPECT_NE(world.last_crash().error_message->find("second"), std::string::npos);
    EXPECT_TRUE(world.run_debug_chunk("local t = nil\nreturn t.x", "SKV_Probe.lua"));
    EXPECT_EQ(world.crashes_captured(), 3u);
    EXPECT_NE(world.last_crash().error_message->find("SKV_Probe.lua"), std::string::npos);
    EXPECT_FALSE(world.run_debug_chunk("return 1", "SKV_Fine.lua"));
    EXPECT_EQ(world.crashes_captured(), 3u);
}

TEST(AddonLoad, XmlFilesGoToTheLoaderAndTheirErrorsCarryATraceback) {
    World world(kBootstrap);
    auto context = begin_addon_load(world, "Blizzard_X");
    // Makes a callback that leaves one new table, the list of elements, on top of the stack. The
    // items are captured by copy because push's parameter is gone by the time the callback runs.
    auto push = [](std::vector<const char*> items) {
        return [items](lua_State* L) -> LuaResult<void> {
            lua_createtable(L, static_cast<int>(items.size()), 0);
            for (std::size_t i = 0; i < items.size(); ++i) {
                lua_pushstring(L, items[i]);
                // The table is at -2 while the string is on top; lua_rawseti pops the string
                // again. Lua lists start at 1, hence i + 1.
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            return {};
        };
    };
    run_addon_xml_file(world, *context, "X/ok.xml", push({"a", "b"}));
    run_addon_xml_file(world, *context, "X/bad.xml", push({"bad"}));
    auto errors = finish_addon_load(world, std::move(*context));
    EXPECT_EQ(evaluate(world.vm(), "XML[1]"), "X/ok.xml:2");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Runtime error loading X/bad.xml: runtime error: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("stack traceback"), std::string::npos) << errors[0];
}

TEST(AddonLoad, OnlyBootstrapFilesRanMeansNoAddonLoadedAndNamesAreQuoted) {
    World world(kBootstrap);
    // __SKV_MarkAddOnLoaded returns false for this name, and then no ADDON_LOADED is fired.
    auto context = begin_addon_load(world, "OnlyBootstrap");
    finish_addon_load(world, std::move(*context));
    EXPECT_EQ(evaluate(world.vm(), "#EVENTS"), "0");
    auto odd = begin_addon_load(world, "Odd\"Name\\");
    finish_addon_load(world, std::move(*odd));
    EXPECT_EQ(evaluate(world.vm(), "EVENTS[1]"), "ADDON_LOADED:Odd\"Name\\");
    // The five characters a"b\c become nine: a backslash before the quote and one before the
    // backslash, plus the enclosing quotes. Unescaped, a name like the one above would end its Lua
    // literal early.
    EXPECT_EQ(quote_lua_string("a\"b\\c"), "\"a\\\"b\\\\c\"");
}

}  // namespace
}  // namespace skv::lua

namespace skv::lua {
namespace {

TEST(AddonLoad, AFileStillFailsLoudlyWhenTheInspectorCannotRun) {
    World world(kBootstrap);
    // Without the debug library the inspector fails before the file runs.
    lua_pushnil(world.state());
    // lua_setfield pops the nil, and storing nil removes the key from the registry.
    lua_setfield(world.state(), LUA_REGISTRYINDEX, kDebugLibraryKey);
    auto context = begin_addon_load(world, "C");
    run_addon_lua_file(world, *context, "C/c.lua", "RAN = true\nerror('late')");
    auto errors = finish_addon_load(world, std::move(*context));
    ASSERT_EQ(errors.size(), 1u);
    // Compared in full, so the file's own error must stand alone, with no traceback and no word of
    // the inspector's failure.
    EXPECT_EQ(errors[0], "Runtime error loading C/c.lua: C/c.lua:2: late");
    EXPECT_EQ(evaluate(world.vm(), "RAN"), "true");
}

TEST(AddonLoad, AFileStoppedAtItsDeadlineRunsOnceAndNamesItsLine) {
    World world(kBootstrap);
    auto context = begin_addon_load(world, "D");
    const auto start = std::chrono::steady_clock::now();
    {
        // Guards nest and keep the earliest deadline, so the load's own
        // budget gives way to this short one.
        ScriptDeadline short_budget(world.vm(), std::chrono::milliseconds(200));
        // The short guard must be alive during this call, and the inner block ends it before
        // finish_addon_load. RUNS would be 2 if the stopped file were run again.
        run_addon_lua_file(world, *context, "D/d.lua", "RUNS = (RUNS or 0) + 1\nwhile true do end\n");
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    auto errors = finish_addon_load(world, std::move(*context));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Runtime error loading D/d.lua: D/d.lua:2: Script ran", 0), 0u) << errors[0];
    EXPECT_EQ(evaluate(world.vm(), "RUNS"), "1");
    // Far short of the load's own budget, though a busy machine stretches
    // the short one's processor time on the wall clock.
    EXPECT_LT(elapsed, std::chrono::milliseconds(8000));
}

}  // namespace
}  // namespace skv::lua
