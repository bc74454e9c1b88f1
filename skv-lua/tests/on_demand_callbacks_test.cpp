#include "skv/lua/callbacks/on_demand_callbacks.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <algorithm>
#include <map>

#include "skv/addon_loader/loading_worker.h"
#include "skv/core/world_state.h"
#include "skv/lua/vm/chunk_cache.h"
#include "skv/lua/world/bootstrap.h"
#include "skv/lua/world/world.h"

namespace skv::lua {
namespace {

constexpr const char* kBootstrap = R"(
__SKV_EVENT_CPU_MS, __SKV_EVENT_CPU_CALLS = {}, {}
function __SKV_ApplyDocumentedStubs() end
)";

std::string key_of(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return path;
}

std::shared_ptr<AddonFileSource> install_of(std::map<std::string, std::string> files) {
    auto shared = std::make_shared<std::map<std::string, std::string>>();
    for (auto& [path, text] : files) (*shared)[key_of(path)] = std::move(text);
    return std::make_shared<InstallAddonFileSource>(
        [shared](std::string_view path) -> std::optional<std::string> {
            auto found = shared->find(key_of(std::string(path)));
            if (found == shared->end()) return std::nullopt;
            return found->second;
        },
        [shared](std::string_view path) { return shared->contains(key_of(std::string(path))); },
        GameType::Mainline, false);
}

std::string evaluate(World& world, const std::string& code) {
    lua_State* L = world.state();
    if (!load_text_chunk(L, code, "=t")) return "bad test";
    auto result = protected_call(L, 0, 1);
    if (!result) return result.error().text();
    std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return text;
}

TEST(OnDemandCallbacks, AnswerNilWithoutAPlanner) {
    World world(kBootstrap);
    EXPECT_EQ(evaluate(world, "return tostring(__host_on_demand_order('Blizzard_X'))"), "nil");
    EXPECT_EQ(evaluate(world, "return select('#', __host_on_demand_steps('Blizzard_X')) .. tostring(__host_on_demand_steps('Blizzard_X'))"),
              "2nil");
    EXPECT_EQ(evaluate(world, "return select(2, pcall(__host_on_demand_order, {}))"),
              "bad argument #1: error converting Lua table to String (expected string or number)");
}

class WithPlanner : public ::testing::Test {
protected:
    World world{kBootstrap};
    void SetUp() override {
        auto install = install_of({
            {"Interface/AddOns/Blizzard_Dep/Blizzard_Dep.toc", "## Title: Dep\nDep.lua\n"},
            {"Interface/AddOns/Blizzard_Dep/Dep.lua", "DEP = 1"},
            {"Interface/AddOns/Blizzard_Panel/Blizzard_Panel.toc",
             "## Dependencies: Blizzard_Dep\n[Bootstrap]Boot.lua\nPanel.lua\nPanel.xml\n"},
            {"Interface/AddOns/Blizzard_Panel/Boot.lua", "BOOT = 1"},
            {"Interface/AddOns/Blizzard_Panel/Panel.lua", "PANEL = 1"},
            {"Interface/AddOns/Blizzard_Panel/Panel.xml", "<Ui><Frame Name=\"P\"/><Broken></Ui>"},
        });
        set_on_demand_load_data(world, std::make_shared<const OnDemandPlanner>(install));
    }
};

TEST_F(WithPlanner, OrderListsDependenciesFirst) {
    EXPECT_EQ(evaluate(world, "return table.concat(__host_on_demand_order('Blizzard_Panel'), ',')"),
              "Blizzard_Dep,Blizzard_Panel");
    EXPECT_EQ(evaluate(world, "return tostring(__host_on_demand_order('Blizzard_Missing'))"), "nil");
}

TEST_F(WithPlanner, StepsCarryLuaAndXmlFormsAndTheProblems) {
    EXPECT_EQ(evaluate(world, R"(
        local steps, problems = __host_on_demand_steps('Blizzard_Dep')
        return #steps .. steps[1].kind .. steps[1].name .. steps[1].code .. #problems)"),
              "1luaBlizzard_Dep/Dep.luaDEP = 10");
    // A number counts as true: the bootstrap file is left out.
    std::string kinds = evaluate(world, R"(
        local steps = __host_on_demand_steps('Blizzard_Panel', 0)
        local out = {}
        for i, s in ipairs(steps) do out[i] = s.kind .. ':' .. (s.name or s.file) end
        return table.concat(out, ','))");
    EXPECT_EQ(kinds.find("Boot.lua"), std::string::npos) << kinds;
    EXPECT_NE(evaluate(world, R"(
        local steps = __host_on_demand_steps('Blizzard_Panel')
        return steps[1].name)").find("Boot.lua"), std::string::npos);
    EXPECT_EQ(evaluate(world, R"(
        local steps, problems = __host_on_demand_steps('Blizzard_Panel', false)
        return tostring(#problems > 0))"), "true");
}

TEST(OnDemandLoads, LoadAddOnRunsLoadOnDemandDependenciesFirstUnderTheGameChunkNames) {
    World world{std::string(bootstrap_source())};
    set_on_demand_load_data(
        world, std::make_shared<const OnDemandPlanner>(install_of({
                   {"Interface/AddOns/Blizzard_Lazy/Blizzard_Lazy.toc", "## LoadOnDemand: 1\nLazy.lua\n"},
                   {"Interface/AddOns/Blizzard_Lazy/Lazy.lua", "LAZY_AT = debugstack(1, 1, 0)"},
                   {"Interface/AddOns/Blizzard_Wants/Blizzard_Wants.toc",
                    "## LoadOnDemand: 1\n## Dependencies: Blizzard_Lazy\nWants.lua\n"},
                   {"Interface/AddOns/Blizzard_Wants/Wants.lua", "WANTS = LAZY_AT ~= nil"},
               })));
    EXPECT_EQ(evaluate(world, "return tostring(C_AddOns.LoadAddOn('Blizzard_Wants'))"), "true");
    EXPECT_EQ(evaluate(world, "return tostring(WANTS)"), "true");
    EXPECT_EQ(evaluate(world, "return LAZY_AT"), "[Interface/AddOns/Blizzard_Lazy/Lazy.lua]:1: in main chunk\n");
}

// The host's compile answers exactly what the stock loadstring answers (the
// test's bare state keeps it): the function, or nil and the same message.
TEST(OnDemandCallbacks, InstallChunksCompileAsLoadstringDoes) {
    World world(kBootstrap);
    struct Case { const char* code; const char* expected; };
    for (const Case& c : {
             Case{"return 1 + 2", "function 3"},
             Case{"x = = 1", "nil Interface/AddOns/Blizzard_X/X.lua:1: unexpected symbol near '='"},
             Case{"local t = {\n", "nil Interface/AddOns/Blizzard_X/X.lua:2: unexpected symbol near '<eof>'"},
             Case{"", "function nil"},
         }) {
        const std::string call = std::string("local code, name = ") + "'" + "' .. [==[" + c.code + "]==], " +
                                 "'@Interface/AddOns/Blizzard_X/X.lua'\n";
        const std::string show = R"(
            local function show(fn, message)
              if fn then return type(fn) .. ' ' .. tostring((fn())) end
              return tostring(fn) .. ' ' .. message
            end
            return show(__host_load_install_chunk(code, name)) .. '|' .. show(loadstring(code, name)))";
        const std::string answer = evaluate(world, call + show);
        EXPECT_EQ(answer, std::string(c.expected) + "|" + c.expected) << c.code;
    }
    EXPECT_EQ(evaluate(world, "return select(2, __host_load_install_chunk('\\27Lua', 'x'))"),
              "binary chunks are not allowed");
}

// A file loaded on demand compiles once per World: the next Lua state's load
// takes it from the chunk cache. An addon that replaced loadstring still sees
// each compile, with the game's chunk name.
TEST(OnDemandLoads, FilesLoadedOnDemandCompileOncePerWorld) {
    World world{std::string(bootstrap_source())};
    set_on_demand_load_data(world, std::make_shared<const OnDemandPlanner>(install_of({
                                       {"Interface/AddOns/Blizzard_Lazy/Blizzard_Lazy.toc", "## LoadOnDemand: 1\nLazy.lua\n"},
                                       {"Interface/AddOns/Blizzard_Lazy/Lazy.lua", "LAZY = (LAZY or 0) + 1"},
                                   })));
    const ChunkCacheStats before = world.chunk_cache().stats();
    EXPECT_EQ(evaluate(world, "return tostring(C_AddOns.LoadAddOn('Blizzard_Lazy'))"), "true");
    const ChunkCacheStats first = world.chunk_cache().stats();
    EXPECT_EQ(first.misses, before.misses + 1);
    EXPECT_EQ(first.hits, before.hits);

    world.hot_reload_vm(EngineWorldState{});
    const ChunkCacheStats reloaded = world.chunk_cache().stats();
    EXPECT_EQ(evaluate(world, "return tostring(C_AddOns.LoadAddOn('Blizzard_Lazy')) .. LAZY"), "true1");
    EXPECT_EQ(world.chunk_cache().stats().misses, reloaded.misses);
    EXPECT_EQ(world.chunk_cache().stats().hits, reloaded.hits + 1);

    world.hot_reload_vm(EngineWorldState{});
    EXPECT_EQ(evaluate(world, R"(
        local stock = loadstring
        loadstring = function(code, name) SEEN = name return stock(code, name) end
        return tostring(C_AddOns.LoadAddOn('Blizzard_Lazy')) .. LAZY .. ' ' .. tostring(SEEN))"),
              "true1 @Interface/AddOns/Blizzard_Lazy/Lazy.lua");
}

// What a Blizzard addon's files raise as they load on demand is Blizzard's,
// though an addon's file asked for the load: a failed assertion, a file
// that doesn't compile. The addon's own handler of the ADDON_LOADED that
// follows raises the addon's.
TEST(OnDemandLoads, ErrorsOfABlizzardAddonLoadedOnDemandAreBlizzards) {
    World world{std::string(bootstrap_source())};
    set_on_demand_load_data(world, std::make_shared<const OnDemandPlanner>(install_of({
                                       {"Interface/AddOns/Blizzard_Auctions/Blizzard_Auctions.toc",
                                        "## LoadOnDemand: 1\nData.lua\nBroken.lua\n"},
                                       {"Interface/AddOns/Blizzard_Auctions/Data.lua", "\n\nassert(AUCTION_DATA)\n"},
                                       {"Interface/AddOns/Blizzard_Auctions/Broken.lua", "x = = 1\n"},
                                   })));
    (void)world.take_pending_log_records();
    EXPECT_EQ(evaluate(world, R"lua(
        local code = "local f = CreateFrame('Frame') f:RegisterEvent('ADDON_LOADED') "
          .. "f:SetScript('OnEvent', function() error('the addon heard it') end) "
          .. "return tostring(C_AddOns.LoadAddOn('Blizzard_Auctions'))"
        return loadstring(code, '@A/a.lua')())lua"),
              "true");
    struct Verdict { const char* message; bool blizzards; };
    const std::vector<VmLogRecord> records = world.take_pending_log_records();
    for (const Verdict& c : {Verdict{"Data.lua:3: assertion failed!", true},
                             Verdict{"Broken.lua:1: unexpected symbol near '='", true},
                             Verdict{"the addon heard it", false}}) {
        const auto found = std::find_if(records.begin(), records.end(), [&](const VmLogRecord& record) {
            return record.message.find(c.message) != std::string::npos;
        });
        if (found == records.end()) {
            ADD_FAILURE() << "not logged: " << c.message;
            continue;
        }
        EXPECT_EQ(found->blizzard, std::optional<bool>(c.blizzards)) << found->message;
        EXPECT_EQ(found->message.starts_with("[Blizzard UI] "), c.blizzards) << found->message;
    }
}

}  // namespace
}  // namespace skv::lua
