#include "skv/lua/vm/addon_chunk_names.h"

#include <gtest/gtest.h>

#include "bootstrap_test_support.h"
#include "skv/lua/load/addon_load.h"
#include "skv/lua/test_world/test_runner.h"
#include "skv/lua/vm/debug_chunk.h"

#include <lua5.1/lua.hpp>

namespace skv::lua {
namespace {

using testing::Case;
using testing::evaluate;

TEST(AddonChunkNames, ShortLabelsDropTheGameFolderWhereANameStarts) {
    EXPECT_EQ(addon_chunk_name("A/a.lua"), "@Interface/AddOns/A/a.lua");
    const Case cases[] = {
        {"Interface/AddOns/A/a.lua:3: boom", "A/a.lua:3: boom"},
        {"@Interface/AddOns/A/a.lua", "@A/a.lua"},
        {"x\n\tInterface/AddOns/A/a.lua:1: in main chunk\n\t[C]: ?", "x\n\tA/a.lua:1: in main chunk\n\t[C]: ?"},
        {"in function <Interface/AddOns/A/a.lua:9>", "in function <A/a.lua:9>"},
        {"[Interface/AddOns/A/a.lua]:2: in main chunk", "[A/a.lua]:2: in main chunk"},
        {"MyInterface/AddOns/A/a.lua", "MyInterface/AddOns/A/a.lua"},
        {"...rface/AddOns/A/a.lua:1: cut", "...rface/AddOns/A/a.lua:1: cut"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(short_file_labels(c.expression), c.expected) << c.expression;
}

class AddonFileNames : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};

    std::vector<std::string> load_addon(const std::string& name,
                                        const std::vector<std::pair<std::string, std::string>>& files) {
        auto context = begin_addon_load(world, name);
        if (!context) return context.error();
        for (const auto& [path, source] : files) run_addon_lua_file(world, *context, path, source);
        return finish_addon_load(world, std::move(*context));
    }

    // Runs a reference copy of an older walk in Lua, with the stock debug
    // library as REF_DEBUG; answers what the run answered.
    std::string install_reference(const char* code) {
        lua_State* L = world.state();
        lua_getfield(L, LUA_REGISTRYINDEX, kDebugLibraryKey);
        lua_setglobal(L, "REF_DEBUG");
        return testing::run_lua(world, code, "=SKV_TestRunner");
    }
};

TEST_F(AddonFileNames, AnAddonFileSeesTheGameChunkNameAndTheProgramShowsTheShortLabel) {
    auto errors = load_addon("DS", {{"DS/libs/ds.lua", R"lua(
DS_SEEN = {}
DS_SEEN.top = debugstack(1, 1, 0)
DS_SEEN.all = debugstack()
local function inner()
  local stack = debugstack(1)
  return stack
end
DS_SEEN.nested = inner()
DS_SEEN.skipped = debugstack(2)
DS_SEEN.folder = debugstack(1, 1, 0):match("AddOns[\\/](.+)ds%.lua")
DS_SEEN.error = select(2, pcall(function() error("boom") end))
error("late")
)lua"}});
    EXPECT_EQ(evaluate(world, "DS_SEEN.top"), "[Interface/AddOns/DS/libs/ds.lua]:3: in main chunk\n");
    EXPECT_EQ(evaluate(world, "DS_SEEN.all"), "[Interface/AddOns/DS/libs/ds.lua]:4: in main chunk\n");
    EXPECT_EQ(evaluate(world, "DS_SEEN.nested"),
              "[Interface/AddOns/DS/libs/ds.lua]:6: in function 'inner'\n"
              "[Interface/AddOns/DS/libs/ds.lua]:9: in main chunk\n");
    EXPECT_EQ(evaluate(world, "DS_SEEN.skipped"), "");
    EXPECT_EQ(evaluate(world, "DS_SEEN.folder"), "DS/libs/");
    EXPECT_EQ(evaluate(world, "DS_SEEN.error"), "Interface/AddOns/DS/libs/ds.lua:12: boom");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Runtime error loading DS/libs/ds.lua: DS/libs/ds.lua:13: late");
    const auto& frames = world.last_crash().frames;
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].source, "[C]");
    EXPECT_EQ(frames[1].source, "DS/libs/ds.lua");
}

TEST_F(AddonFileNames, TheProgramNamesALongFileWholeWhereLuaCutsItsName) {
    const std::string file = "DS/Some/Rather/Deep/Folder/Holding/The/File.lua";
    auto errors = load_addon("DS", {{file, R"lua(
local f = CreateFrame("Frame")
f:SetScript("OnEvent", function() error("deep") end)
f:RegisterEvent("PLAYER_LOGIN")
DS_CUT = select(2, pcall(function() error("cut") end))
local x = nil + 1
)lua"}});
    EXPECT_EQ(evaluate(world, "DS_CUT:sub(1, 3)"), "...");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Runtime error loading " + file + ": " + file + ":6: attempt to perform arithmetic", 0),
              0u)
        << errors[0];
    (void)world.take_pending_log_records();
    (void)testing::run_lua(world, "__SKV_FireEvent('PLAYER_LOGIN')");
    std::vector<std::string> logged;
    for (auto& record : world.take_pending_log_records()) {
        if (std::holds_alternative<DevLogCategory::LuaError>(record.category.value)) logged.push_back(record.message);
    }
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind(file + ":3: deep", 0), 0u) << logged[0];
    EXPECT_NE(logged[0].find("\n\t" + file + ":3: in function <" + file + ":3>"), std::string::npos) << logged[0];
    EXPECT_EQ(logged[0].find("..."), std::string::npos) << logged[0];

    ASSERT_TRUE(load_addon("DT", {{"DT/" + file, "C_SKV.RegisterTest('long', function()\n  error('nope')\nend)"}})
                    .empty());
    auto results = run_registered_tests(world, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].file, "DT/" + file);
    EXPECT_EQ(results[0].message, "DT/" + file + ":2: nope");
    ASSERT_TRUE(results[0].traceback);
    EXPECT_EQ(results[0].traceback->find("..."), std::string::npos) << *results[0].traceback;
}

// A string chunk longer than Lua keeps in its name ends its name in
// `..."]`: that name is whole as Lua writes it, and an error raised there
// names it once, caught by a handler, by a file's load or by a test.
TEST_F(AddonFileNames, AStringChunksCutNameIsWrittenOnceWhereverItsErrorIsCaught) {
    const std::string chunk = "return function() error('x') end -- a chunk longer than sixty bytes";
    const std::string stock = "[string \"return function() error('x') end -- a chunk...\"]:1: x";
    const std::string call = "loadstring(\"" + chunk + "\")()()";
    const std::string handlers = "local f = CreateFrame('Frame')\n"
                                 "f:SetScript('OnEvent', function() " + call + " end)\n"
                                 "f:RegisterEvent('PLAYER_LOGIN')\n"
                                 "C_SKV.RegisterTest('body', function() " + call + " end)\n";
    auto errors = load_addon("DS", {{"DS/ds.lua", handlers}, {"DS/late.lua", call + "\n"}});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Runtime error loading DS/late.lua: " + stock);
    EXPECT_EQ(world.last_crash().error_message, stock);
    (void)world.take_pending_log_records();
    (void)testing::run_lua(world, "__SKV_FireEvent('PLAYER_LOGIN')");
    std::vector<std::string> logged;
    for (auto& record : world.take_pending_log_records()) {
        if (std::holds_alternative<DevLogCategory::LuaError>(record.category.value)) logged.push_back(record.message);
    }
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].substr(0, logged[0].find('\n')), stock) << logged[0];
    auto results = run_registered_tests(world, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].message, stock);
}

TEST_F(AddonFileNames, DebugstackKeepsTheFirstAndLastFramesItIsAskedFor) {
    auto errors = load_addon("DS", {{"DS/ds.lua", R"lua(
local function down(n, a, b)
  if n == 0 then
    local stack = debugstack(1, a, b)
    return stack
  end
  local stack = down(n - 1, a, b)
  return stack
end
DS_DEEP = down(3, 2, 1)
local function viaApi(a)
  local stack = debugstack(1)
  return stack
end
DS_API = select(2, xpcall(viaApi, geterrorhandler(), 1))
DS_CO = coroutine.create(function() coroutine.yield() end)
coroutine.resume(DS_CO)
)lua"}});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(evaluate(world, "DS_DEEP"),
              "[Interface/AddOns/DS/ds.lua]:4: in function 'down'\n"
              "[Interface/AddOns/DS/ds.lua]:7: in function 'down'\n"
              "...\n"
              "[Interface/AddOns/DS/ds.lua]:10: in main chunk\n");
    EXPECT_EQ(evaluate(world, "debugstack(DS_CO, 1, 1, 0)"), "[C]: in function 'yield'\n");
    EXPECT_EQ(evaluate(world, "DS_API"),
              "[Interface/AddOns/DS/ds.lua]:12: in function <Interface/AddOns/DS/ds.lua:11>\n"
              "[C]: in function 'xpcall'\n"
              "[Interface/AddOns/DS/ds.lua]:15: in main chunk\n");
}

// The debugstack the program had before the host built its lines: every
// level read with debug.getinfo. It runs as the program's own code (its
// chunk name is the test runner's), so the two answer for the same stack.
constexpr const char* kReferenceDebugstack = R"lua(
do
  local function refIsOwn(source)
    if source == "SKV_Bootstrap.lua" or source == "=SKV_CrashInspector" or source == "=SKV_TestRunner" then
      return true
    end
    return type(source) == "string" and source:sub(1, 1) ~= "@" and source:find(":%d+:%d+$") ~= nil
  end
  -- A file by its whole name: Lua's short form cuts a long path to its end.
  local function fileOf(info)
    if type(info.source) == "string" and info.source:sub(1, 1) == "@" then return info.source:sub(2) end
    return info.short_src or "?"
  end
  local function frameLine(info)
    local where
    if info.what == "C" then
      where = "[C]"
    elseif info.what == "tail" then
      return "(tail call): ?"
    elseif type(info.source) == "string" and info.source:sub(1, 1) == "@" then
      where = "[" .. fileOf(info) .. "]"
    else
      where = fileOf(info)
    end
    if info.currentline and info.currentline > 0 then where = where .. ":" .. info.currentline end
    -- The game runs a file from C, so a name the program's caller gives it is not its.
    if info.what == "main" then
      return where .. ": in main chunk"
    elseif info.namewhat and info.namewhat ~= "" then
      return where .. ": in function '" .. tostring(info.name) .. "'"
    elseif info.what == "C" then
      return where .. ": ?"
    end
    return where .. ": in function <" .. fileOf(info) .. ":" .. tostring(info.linedefined) .. ">"
  end

  local function addonFrames(thread, firstLevel)
    local infos = {}
    local level = firstLevel
    while true do
      local info
      if thread then info = REF_DEBUG.getinfo(thread, level, "Slnf") else info = REF_DEBUG.getinfo(level, "Slnf") end
      if not info then break end
      infos[#infos + 1] = info
      level = level + 1
    end
    -- A C function or a tail call belongs to whoever called it: the next Lua
    -- frame up the stack. Where addon code calls into the program's own Lua,
    -- the game has a C function of its API: it shows as one.
    local frames, callerIsOwn = {}, true
    for i = #infos, 1, -1 do
      local info = infos[i]
      if info.what == "C" or info.what == "tail" then
        if not callerIsOwn then table.insert(frames, 1, info) end
      elseif refIsOwn(info.source) then
        if not callerIsOwn then
          table.insert(frames, 1, { what = "C", name = info.name, namewhat = info.namewhat, currentline = -1 })
        end
        callerIsOwn = true
      else
        callerIsOwn = false
        table.insert(frames, 1, info)
      end
    end
    return frames
  end

  -- debugstack([thread,] start, count1, count2): one line per frame of the
  -- addon code's stack, as the game writes it, from the start-th frame: the
  -- first count1 frames and the last count2, "..." between them when some are
  -- left out there. The program's own frames (the bootstrap, the host's
  -- runners, the C functions they call through) are not the game's.
  function REF_DEBUGSTACK(...)
    local thread
    local first = 1
    if type((...)) == "thread" then thread, first = (...), 2 end
    local start, count1, count2 = select(first, ...)
    start, count1, count2 = tonumber(start) or 1, tonumber(count1) or 12, tonumber(count2) or 10
    -- Levels 1 and 2 are addonFrames and this function, unless the stack read
    -- is another thread's.
    local frames = addonFrames(thread, thread and 0 or 3)
    local shown = {}
    for i = math.max(1, start), #frames do shown[#shown + 1] = frames[i] end
    local lines = {}
    local total = #shown
    for i = 1, total do
      if i <= count1 or i > total - count2 then
        lines[#lines + 1] = frameLine(shown[i]) .. "\n"
      elseif i == count1 + 1 and count2 > 0 then
        lines[#lines + 1] = "...\n"
      end
    end
    return table.concat(lines)
  end
end
)lua";

// Blizzard's error handler asks for debugstack at every error; the lines are
// built by the host, and must be exactly what the walk in Lua gave, for
// every shape of stack: tail calls, C functions between Lua ones, the
// program's own frames under and between addon code, string chunks, other
// threads (suspended, dead, the running one), and every form of the counts.
TEST_F(AddonFileNames, DebugstackAnswersAsTheWalkInLuaDid) {
    ASSERT_EQ(install_reference(kReferenceDebugstack), "nil");
    auto errors = load_addon("DS", {{"DS/Some/Rather/Deep/Folder/Holding/The/Long/Named/stack.lua", R"lua(
DS_PAIRS = {}
local ARGS = {
  {}, {1}, {2}, {0}, {1, 2, 1}, {1, 1, 0}, {1, 0, 0}, {1, 0, 3}, {1, -1, 2}, {3, 2, 2}, {1.5}, {1, 1.5, 0.5},
  {"2", "3", "1"}, {1, "nan", 2}, {100}, {-4, 1, 1}, {1, 40, 40},
}
local function note(tag, ...)
  for i, args in ipairs(ARGS) do
    local n = select("#", ...)
    local given = { ... }
    for j = 1, #args do given[n + j] = args[j] end
    local count = n + #args
    local a, b = debugstack(unpack(given, 1, count)), REF_DEBUGSTACK(unpack(given, 1, count))
    -- Read in its own thread, the stack shows the function asked.
    b = b:gsub("'REF_DEBUGSTACK'", "'debugstack'")
    DS_PAIRS[#DS_PAIRS + 1] = { tag .. " #" .. i, a, b }
  end
end
local function deep(n, tag)
  if n == 0 then note(tag) return end
  if n % 3 == 0 then return deep(n - 1, tag) end
  deep(n - 1, tag)
end
deep(30, "deep")
xpcall(function() deep(4, "xpcall") end, geterrorhandler())
pcall(deep, 2, "pcall")
table.sort({ 3, 1, 2 }, function(x, y) if x == 3 then deep(1, "sort") end return x < y end)
string.gsub("a", "a", function() deep(2, "gsub") end)
assert(loadstring("local deep = ...; deep(2, 'string chunk')"))(deep)
assert(loadstring("local deep = ...; deep(1, 'own-looking chunk')", "x.lua:1:2"))(deep)
local f = CreateFrame("Frame")
f:SetScript("OnEvent", function() deep(3, "script") end)
f:RegisterEvent("PLAYER_LOGIN")
__SKV_FireEvent("PLAYER_LOGIN")
local function inThread(n) if n == 0 then coroutine.yield() else inThread(n - 1) end end
local co = coroutine.create(function() inThread(5) end)
coroutine.resume(co)
note("suspended", co)
local running = coroutine.create(function() note("running", coroutine.running()) end)
coroutine.resume(running)
local dead = coroutine.create(function() end)
coroutine.resume(dead)
note("dead", dead)
note("main")
)lua"}});
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    const int pairs = std::stoi(evaluate(world, "#DS_PAIRS"));
    EXPECT_GT(pairs, 17 * 10);
    for (int i = 1; i <= pairs; ++i) {
        const std::string at = "DS_PAIRS[" + std::to_string(i) + "]";
        EXPECT_EQ(evaluate(world, at + "[2]"), evaluate(world, at + "[3]")) << evaluate(world, at + "[1]");
    }
    // The shapes are all there: the program's frames stand as C functions,
    // tail calls show, the long file is named whole.
    const std::string all = evaluate(world, R"((function()
        local t = {}
        for _, p in ipairs(DS_PAIRS) do t[#t + 1] = p[2] end
        return table.concat(t) end)())");
    for (const char* piece : {"(tail call): ?", "[C]: in function 'xpcall'", "[C]: ?",
                              "[string \"local deep = ...; deep(2, 'string chunk')\"]:1: in main chunk",
                              "[Interface/AddOns/DS/Some/Rather/Deep/Folder/Holding/The/Long/Named/stack.lua]:",
                              "[C]: in function 'yield'", "...\n"}) {
        EXPECT_NE(all.find(piece), std::string::npos) << piece;
    }
}

// xpcall hands its extra arguments on through the host; the frames under
// the called function (what tracebacks and the error inspector show) must
// be those a closure over the arguments gives: a tail call, the C xpcall,
// the bootstrap's xpcall, the caller. Checked for a Lua callee, a C callee
// and a callable table, with the kinds and names of the frames.
TEST_F(AddonFileNames, XpcallWithArgumentsLeavesTheStackAClosureOverThemWould) {
    ASSERT_EQ(install_reference(R"lua(
SHAPES = {}
function REF_SHAPE(tag, level)
  local kinds = {}
  for at = level, level + 4 do
    local info = REF_DEBUG.getinfo(at, "Sn")
    if not info then break end
    local own = info.source and info.source:find("SKV_Bootstrap", 1, true) and "own " or ""
    kinds[#kinds + 1] = own .. info.what .. " " .. tostring(info.name)
  end
  SHAPES[tag] = table.concat(kinds, " | ")
  return tag
end
)lua"), "nil");
    auto errors = load_addon("XS", {{"XS/xs.lua", R"lua(
local function probe(a) REF_SHAPE(a, 3) end
-- Above the handler: the host's guard that calls it, then the raising function.
local function handler(e) REF_SHAPE(e, 5) return e end
xpcall(probe, handler, "lua args")
xpcall(function() return probe("lua closure") end, handler)
xpcall(error, handler, "c args", 0)
xpcall(function() return error("c closure", 0) end, handler)
local callable = setmetatable({}, { __call = function(_, a) REF_SHAPE(a, 3) end })
xpcall(callable, handler, "table args")
xpcall(function() return callable("table closure") end, handler)
)lua"}});
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    EXPECT_EQ(evaluate(world, "SHAPES['lua args']"), evaluate(world, "SHAPES['lua closure']"));
    EXPECT_NE(evaluate(world, "SHAPES['lua args']").find("tail  | C stockXpcall | own Lua xpcall | main nil"),
              std::string::npos)
        << evaluate(world, "SHAPES['lua args']");
    // The frame above the C callee is the bootstrap's trampoline there, the
    // addon's closure here: the same kind of frame.
    auto own_removed = [&](std::string text) {
        for (std::size_t at; (at = text.find("own ")) != std::string::npos;) text.erase(at, 4);
        return text;
    };
    EXPECT_EQ(own_removed(evaluate(world, "SHAPES['c args']")), own_removed(evaluate(world, "SHAPES['c closure']")));
    EXPECT_EQ(evaluate(world, "SHAPES['table args']"), evaluate(world, "SHAPES['table closure']"));
}

// What the error capture had before the host wrote the traceback: Lua's
// traceback with the cut file names given whole, and the first chunk that
// is not the bootstrap's. Run as the program's own code, level 2 is the
// caller of REF_COMPARE, as it is for the host's walk.
constexpr const char* kReferenceCapture = R"lua(
function REF_COMPARE(tag)
  local traceback, origin = __host_error_traceback(2)
  local expected = __SKV_WholeFileNames(REF_DEBUG.traceback("", 2), __SKV_StackFileNames(2))
  local expectedOrigin
  for level = 2, 63 do
    local info = REF_DEBUG.getinfo(level, "S")
    if not info then break end
    if info.what ~= "C" and info.what ~= "tail" and not string.find(info.source or "", "SKV_Bootstrap", 1, true) then
      expectedOrigin = info.source
      break
    end
  end
  TRACE_PAIRS[#TRACE_PAIRS + 1] = { tag, traceback, expected, tostring(origin), tostring(expectedOrigin) }
end
TRACE_PAIRS = {}
)lua";

// Every error a handler catches is captured with the host's traceback: it
// must be the text Lua's traceback gave with the cut names made whole, and
// charge the same source, for every shape of stack: short and past the 22
// levels Lua shows, tail calls, C functions, the program's own frames, long
// file names Lua cuts, string chunks, nested pcalls and another thread.
TEST_F(AddonFileNames, ErrorTracebacksAnswerAsLuasTracebackDid) {
    ASSERT_EQ(install_reference(kReferenceCapture), "nil");
    const std::string long_file = "DS/Some/Rather/Deep/Folder/Holding/The/Long/Named/trace.lua";
    auto errors = load_addon("DS", {{"DS/short.lua", "function DS_SHORT(f, ...) return (f(...)) end"}, {long_file, R"lua(
local function deep(n, tag)
  if n == 0 then REF_COMPARE(tag) return end
  if n % 4 == 0 then return deep(n - 1, tag) end
  DS_SHORT(deep, n - 1, tag)
end
for _, n in ipairs({ 0, 1, 5, 9, 10, 11, 12, 13, 20, 30 }) do deep(n, "deep " .. n) end
pcall(function() pcall(deep, 3, "nested pcall") end)
xpcall(function() deep(6, "xpcall") end, geterrorhandler())
local sorted = false
table.sort({ 3, 1, 2 }, function(x, y) if not sorted then sorted = true deep(2, "sort") end return x < y end)
assert(loadstring("local deep = ...; deep(2, 'string chunk')"))(deep)
local f = CreateFrame("Frame")
f:SetScript("OnEvent", function() deep(12, "script") end)
f:RegisterEvent("PLAYER_LOGIN")
__SKV_FireEvent("PLAYER_LOGIN")
local co = coroutine.create(function() deep(15, "thread") end)
coroutine.resume(co)
REF_COMPARE("main")
)lua"}});
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    const int pairs = std::stoi(evaluate(world, "#TRACE_PAIRS"));
    EXPECT_EQ(pairs, 17) << evaluate(world, "(function() local t = {} for _, p in ipairs(TRACE_PAIRS) do t[#t + 1] = p[1] end return table.concat(t, ',') end)()");
    for (int i = 1; i <= pairs; ++i) {
        const std::string at = "TRACE_PAIRS[" + std::to_string(i) + "]";
        const std::string tag = evaluate(world, at + "[1]");
        EXPECT_EQ(evaluate(world, at + "[2]"), evaluate(world, at + "[3]")) << tag;
        EXPECT_EQ(evaluate(world, at + "[4]"), evaluate(world, at + "[5]")) << tag;
    }
    const std::string deepest = evaluate(world, "TRACE_PAIRS[10][2]");
    EXPECT_NE(deepest.find("\n\t...\n"), std::string::npos) << deepest;
    EXPECT_NE(deepest.find("\n\tInterface/AddOns/" + long_file + ":3: in function"), std::string::npos) << deepest;
    EXPECT_NE(deepest.find("(tail call)"), std::string::npos) << deepest;
    EXPECT_EQ(evaluate(world, "TRACE_PAIRS[10][4]"), "@Interface/AddOns/" + long_file);
}

// Where a call came from, as the walk in Lua answered before the host took
// it: the first function from the caller's caller that isn't the program's
// own, a lost tail call's site when one is given, the XML file loading, the
// bootstrap's first function, or the fallback. Run as the program's own
// code, PROBE stands where CreateFrame stands for the caller.
constexpr const char* kReferenceCallerSite = R"lua(
local BOOTSTRAP = REF_DEBUG.getinfo(__SKV_CallerLocation, "S").source
local function refOwn(source)
  if source == BOOTSTRAP or source == "=SKV_CrashInspector" or source == "=SKV_TestRunner" then return true end
  return type(source) == "string" and source:sub(1, 1) ~= "@" and source:find(":%d+:%d+$") ~= nil
end
local function refLocationOf(info)
  local line = info.currentline
  if not line or line < 1 then line = 1 end
  return __SKV_SourceName(info) .. ":" .. line
end
local function REF_SITE(fallback, tailSite)
  local own
  local level = 3
  while true do
    local info = REF_DEBUG.getinfo(level, "Sl")
    if not info then break end
    if info.what == "tail" then
      if tailSite then return tailSite end
    elseif info.what ~= "C" then
      if not refOwn(info.source) then return refLocationOf(info) end
      if info.source == BOOTSTRAP and not own then own = refLocationOf(info) end
    end
    level = level + 1
  end
  local xml = rawget(_G, "__SKV_XmlLocation")
  if xml then return xml end
  return own or fallback
end
SITE_PAIRS = {}
function PROBE(tag, fallback, tailSite)
  local a = __SKV_CallerLocation(fallback, tailSite)
  local b = REF_SITE(fallback, tailSite)
  SITE_PAIRS[#SITE_PAIRS + 1] = { tag, a, b }
  return a
end
)lua";

TEST_F(AddonFileNames, CallerLocationsAnswerAsTheWalkInLuaDid) {
    ASSERT_EQ(install_reference(kReferenceCallerSite), "nil");
    auto errors = load_addon("CS", {{"CS/Some/Rather/Deep/Folder/Holding/The/Long/Named/site.lua", R"lua(
local function both(tag, ...)
  PROBE(tag, ...)
  PROBE(tag .. " fallback", "Fallback:1")
  PROBE(tag .. " tail site", "Fallback:1", "TailSite:1")
end
both("file")
local function tail(tag) return PROBE(tag, "Fallback:1", "TailSite:1") end
tail("tail with a site")
local function tailNoSite(tag) return PROBE(tag, "Fallback:1") end
tailNoSite("tail without a site")
pcall(both, "pcall")
xpcall(function() both("xpcall") end, geterrorhandler())
string.gsub("a", "a", function() both("gsub") end)
assert(loadstring("PROBE('string chunk', 'Fallback:1')"))()
assert(loadstring("PROBE('own-looking chunk', 'Fallback:1')", "x.lua:1:2"))()
local f = CreateFrame("Frame")
f:SetScript("OnEvent", function() both("script") end)
f:RegisterEvent("PLAYER_LOGIN")
__SKV_FireEvent("PLAYER_LOGIN")
local co = coroutine.create(function() both("thread") end)
coroutine.resume(co)
)lua"}});
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    // With no addon code on the stack: the bootstrap's own function, the
    // XML file loading, or the fallback.
    ASSERT_EQ(testing::run_lua(world, R"lua(
PROBE("runner only", "Fallback:1")
__SKV_XmlLocation = "CS/site.xml:7"
PROBE("runner while XML loads", "Fallback:1")
__SKV_XmlLocation = nil
local g = CreateFrame("Frame")
g:SetScript("OnEvent", function(_, _, tag) PROBE(tag, "Fallback:1") end)
g:RegisterEvent("PLAYER_LOGOUT")
__SKV_FireEvent("PLAYER_LOGOUT", "event from the runner")
)lua", "=SKV_TestRunner"), "nil");
    const int pairs = std::stoi(evaluate(world, "#SITE_PAIRS"));
    EXPECT_EQ(pairs, 6 * 3 + 2 + 2 + 3);
    std::string seen;
    for (int i = 1; i <= pairs; ++i) {
        const std::string at = "SITE_PAIRS[" + std::to_string(i) + "]";
        const std::string answer = evaluate(world, at + "[2]");
        EXPECT_EQ(answer, evaluate(world, at + "[3]")) << evaluate(world, at + "[1]");
        seen += answer + "\n";
    }
    // Every kind of answer was asked for.
    for (const char* piece : {"CS/Some/Rather/Deep/Folder/Holding/The/Long/Named/site.lua:16\n", "TailSite:1",
                              "Fallback:1", "CS/site.xml:7", "[string \"PROBE('string chunk', 'Fallback:1')\"]:1",
                              "[string \"SKV_Bootstrap.lua\"]:"}) {
        EXPECT_NE(seen.find(piece), std::string::npos) << piece << "\n" << seen;
    }
}

}  // namespace
}  // namespace skv::lua
