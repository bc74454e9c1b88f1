// The frame bridge over a generated world of 30,000 frame tables: a full
// sync into an empty store (the end of a load) and into a store that
// already holds every frame (the sync after an action), and one live
// region-rect call at the end of a 20-frame anchor chain (Lua's geometry
// getters, many times per drawn frame).
#include <benchmark/benchmark.h>
#include <lua5.1/lua.hpp>

#include <cstdio>
#include <string>

#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/world/bootstrap.h"
#include "skv/lua/world/world.h"

namespace {

// The tables are written out by hand with the fields the bridge reads, without CreateFrame. Each
// of the 3,000 rounds adds one button, six regions and three children, which makes 30,000, and the
// chain brings the list to 30,020. Every tenth button carries a snapshot, and no frame has a
// placement. The chain's frames are each parented and anchored to the one before, so the rectangle
// of Chain20 depends on all the others back to UIParent.
constexpr const char* kBootstrap = R"(
function __SKV_ApplyDocumentedStubs() end
__SKV_FRAMES, __SKV_FRAMES_BY_ID = {}, {}
UIParent = { _dagId = "UIParent" }
function __SKV_WidgetSnapshot(t) return t._snapshot end
function __SKV_PlacementOf(t) return nil end
local function add(t)
  __SKV_FRAMES[#__SKV_FRAMES + 1] = t
  __SKV_FRAMES_BY_ID[t._dagId] = t
  return t
end
-- 3,000 frames, each with six regions and three children of its own.
for i = 1, 3000 do
  local id = "Frame" .. i
  add({ _dagId = id, _type = "Button", _parent = "UIParent", _creationIndex = #__SKV_FRAMES + 1,
        _width = 120, _height = 24, _shown = i % 4 ~= 0, _strata = "MEDIUM", _level = 3,
        _points = { { "TOPLEFT", "UIParent", nil, i % 800, -(i % 500) } },
        _events = { PLAYER_LOGIN = true, BAG_UPDATE = true }, _scripts = { OnClick = print, OnShow = print },
        _backdropApplied = i % 3 == 0, backdropInfo = { bgFile = "Interface\\Bg", edgeSize = 8 },
        _snapshot = i % 10 == 0 and { kind = "CheckButton", checked = true } or nil, _addon = "Bench" })
  for r = 1, 6 do
    local region = { _dagId = id .. ".R" .. r, _parent = id, _creationIndex = #__SKV_FRAMES + 1,
                     _points = { { "LEFT", id, nil, r * 4 } }, _drawLayer = "ARTWORK" }
    if r % 2 == 0 then
      region._type, region._text, region._font = "FontString", "Label " .. r, { "Fonts\\FRIZQT__.TTF", 12, "" }
    else
      region._type, region._texture, region._texCoord = "Texture", "Interface\\Icons\\X", { 0.1, 0.9, 0.1, 0.9 }
      region._width, region._height, region._color = 16, 16, { 1, 1, 1, 0.5 }
    end
    add(region)
  end
  for c = 1, 3 do
    add({ _dagId = id .. ".C" .. c, _parent = id, _width = 20, _height = 20, _creationIndex = #__SKV_FRAMES + 1,
          _points = { { "TOPLEFT", id, nil, c * 22 } } })
  end
end
-- A chain of 20 frames, each anchored to the one before.
local previous = "UIParent"
for i = 1, 20 do
  add({ _dagId = "Chain" .. i, _parent = previous, _width = 10, _height = 10, _scale = 1.01,
        _points = { { "TOPLEFT", previous, nil, 1, -1 } } })
  previous = "Chain" .. i
end
)";

// Built on the first call and shared by the benchmarks that use the handwritten tables. They fetch
// it before their loops, so the cost of running the bootstrap is not timed.
skv::lua::World& bench_world() {
    static skv::lua::World world(kBootstrap);
    return world;
}

void FullSyncIntoEmptyStore(benchmark::State& state) {
    auto& world = bench_world();
    for (auto _ : state) {
        // The store is made inside the loop so that each pass starts with no known frames; its
        // construction and destruction are therefore part of the measured time.
        skv::FrameLayoutDag store;
        skv::lua::sync_frames_from_lua(world, store);
        benchmark::DoNotOptimize(store.frames().size());
    }
    // The stores of the loop are gone by now, so one more sync, outside the timing, supplies the
    // frame count for the report.
    skv::FrameLayoutDag store;
    skv::lua::sync_frames_from_lua(world, store);
    state.counters["frames"] = static_cast<double>(store.frames().size());
}
BENCHMARK(FullSyncIntoEmptyStore)->Unit(benchmark::kMillisecond);

void FullSyncIntoKnownStore(benchmark::State& state) {
    auto& world = bench_world();
    skv::FrameLayoutDag store;
    // This untimed sync fills the store, so that even the first timed pass finds its frames
    // already known.
    skv::lua::sync_frames_from_lua(world, store);
    for (auto _ : state) {
        skv::lua::sync_frames_from_lua(world, store);
        benchmark::DoNotOptimize(store.frames().size());
    }
    state.counters["frames"] = static_cast<double>(store.frames().size());
}
BENCHMARK(FullSyncIntoKnownStore)->Unit(benchmark::kMillisecond);

// The same shape of world made through the bootstrap's own CreateFrame and
// setters, whose frame tables carry everything the widget API keeps in them.
constexpr const char* kBootstrapFrames = R"(
for i = 1, 3000 do
  local f = CreateFrame("Button", "BenchFrame" .. i, UIParent)
  f:SetSize(120, 24)
  f:SetPoint("TOPLEFT", UIParent, "TOPLEFT", i % 800, -(i % 500))
  f:RegisterEvent("PLAYER_LOGIN")
  f:RegisterEvent("BAG_UPDATE")
  f:SetScript("OnClick", print)
  f:SetScript("OnShow", print)
  if i % 4 == 0 then f:Hide() end
  for r = 1, 6 do
    if r % 2 == 0 then
      local text = f:CreateFontString(nil, "ARTWORK", "GameFontNormal")
      text:SetPoint("LEFT", f, "LEFT", r * 4, 0)
      text:SetText("Label " .. r)
    else
      local texture = f:CreateTexture(nil, "ARTWORK")
      texture:SetSize(16, 16)
      texture:SetPoint("LEFT", f, "LEFT", r * 4, 0)
      texture:SetTexture("Interface\\Icons\\X")
      texture:SetTexCoord(0.1, 0.9, 0.1, 0.9)
      texture:SetVertexColor(1, 1, 1, 0.5)
    end
  end
  for c = 1, 3 do
    local child = CreateFrame(i % 10 == 0 and "CheckButton" or "Frame", nil, f)
    child:SetSize(20, 20)
    child:SetPoint("TOPLEFT", f, "TOPLEFT", c * 22, 0)
  end
end
)";

skv::lua::World& bootstrap_bench_world() {
    // The static holds a pointer that is never deleted, so this World lives until the process ends
    // and its destructor does not run at exit.
    static skv::lua::World* world = [] {
        auto* made = new skv::lua::World(std::string(skv::lua::bootstrap_source()));
        lua_State* L = made->state();
        // A load or run error leaves one message on the stack, which is printed and popped. The
        // world is still returned, holding whatever frames were made before the error, so a
        // message on stderr means the timings cover a smaller world.
        if (luaL_loadstring(L, kBootstrapFrames) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        return made;
    }();
    return *world;
}

// Repeats the known-store measurement on tables that the widget API filled. Comparing its time
// with the handwritten version shows what the additional fields cost, provided the frame counters
// are taken into account.
void FullSyncOfBootstrapFramesIntoKnownStore(benchmark::State& state) {
    auto& world = bootstrap_bench_world();
    skv::FrameLayoutDag store;
    skv::lua::sync_frames_from_lua(world, store);
    for (auto _ : state) {
        skv::lua::sync_frames_from_lua(world, store);
        benchmark::DoNotOptimize(store.frames().size());
    }
    state.counters["frames"] = static_cast<double>(store.frames().size());
}
BENCHMARK(FullSyncOfBootstrapFramesIntoKnownStore)->Unit(benchmark::kMillisecond);

// Measures a protected call from C++ to the host function, including the two lookups that fetch
// the function and the frame.
void RegionRectOfChainEnd(benchmark::State& state) {
    auto& world = bench_world();
    lua_State* L = world.state();
    for (auto _ : state) {
        lua_getglobal(L, "__host_region_rect");
        lua_getglobal(L, "__SKV_FRAMES_BY_ID");
        lua_getfield(L, -1, "Chain20");
        // Drops the lookup table from beneath the frame, leaving the function with its single
        // argument on top, as lua_pcall expects.
        lua_remove(L, -2);
        // Success leaves five results, while failure leaves one message in their place; that is
        // why the two paths pop different amounts. An unbalanced pop would shift the stack a
        // little further on every iteration.
        if (lua_pcall(L, 1, 5, 0) != 0) {
            state.SkipWithError("region rect failed");
            lua_pop(L, 1);
            break;
        }
        // Of five results, index -3 is the third, which is the width in the order left, bottom,
        // width, height.
        benchmark::DoNotOptimize(lua_tonumber(L, -3));
        lua_pop(L, 5);
    }
}
BENCHMARK(RegionRectOfChainEnd)->Unit(benchmark::kMicrosecond);

}  // namespace
