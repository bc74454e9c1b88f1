#include "skv/lua/callbacks/recorded_callbacks.h"

#include <gtest/gtest.h>

#include "lua_test_support.h"
#include <lua5.1/lua.hpp>

#include "skv/core/json_text_reader.h"
#include "skv/lua/world/world.h"

namespace skv::lua {
namespace {

class RecordedCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        vm_ = LuaVm::create();
        register_recorded_callbacks(vm_->state(), stores_);
    }
    std::string check(const std::string& code) { return test::run_lua(*vm_, code); }
    std::unique_ptr<LuaVm> vm_;
    WorldStores stores_;
};

TEST_F(RecordedCallbacks, AnswersRecordedEngineCalls) {
    EXPECT_EQ(check("assert(__host_recorded_engine_calls_held() == false)"), "ok");
    RecordedCalls calls;
    calls.functions["GetThing"][""] = {JsonValue(1), JsonValue(), JsonValue("three")};
    calls.functions["GetObject"]["1"] = {*parse_json_text(R"({"1":"a","-2":"b","+3":"c","01":"d","x":"e","1.5":"f"})")};
    stores_.recorded_engine_calls.replace(calls);
    EXPECT_EQ(check("assert(__host_recorded_engine_calls_held() == true) "
                    "assert(__host_recorded_engine_call('GetThing') == true) "
                    "assert(__host_recorded_engine_call('GetThing', nil) == true) "
                    "assert(__host_recorded_engine_call('Nope') == nil and __host_recorded_engine_call('Nope', '') == nil) "
                    "assert(__host_recorded_engine_call('GetThing', 'x') == nil) "
                    "local t = __host_recorded_engine_call('GetThing', '') "
                    "assert(t.n == 3 and t[1] == 1 and t[2] == nil and t[3] == 'three') "
                    "local o = __host_recorded_engine_call('GetObject', '1')[1] "
                    "assert(o[1] == 'a' and o[-2] == 'b' and o[3] == 'c' and o.x == 'e' and o['1.5'] == 'f')"),
              "ok");
}

TEST_F(RecordedCallbacks, AnswersCvarsExactlyAndStoresSessionValues) {
    stores_.imported_cvars.replace({{"gxmonitor", "1"}});
    EXPECT_EQ(check("assert(__host_imported_cvar('GxMonitor') == nil and __host_imported_cvar('gxmonitor') == '1') "
                    "__host_set_session_cvar('foo', 1) assert(__host_session_cvar('foo') == '1') "
                    "assert(not pcall(__host_set_session_cvar, 'foo', nil)) "
                    "assert(__host_recorded_cvar_default('foo') == nil)"),
              "ok");
    EXPECT_EQ(stores_.session_cvars.copy(), (TextMap{{"foo", "1"}}));
}

TEST_F(RecordedCallbacks, AnswersRecordedValuesAndNilWhenNothingIsRecorded) {
    EXPECT_EQ(check("assert(__host_recorded_graphics_apis() == nil and __host_recorded_locales(true) == nil) "
                    "assert(__host_recorded_spell_diminish() == nil and __host_recorded_static_constants() == nil) "
                    "assert(__host_client_target() == nil and __host_client_version() == nil) "
                    "assert(__host_recorded_enum('GameMode') == nil and __host_recorded_constant_table('T') == nil)"),
              "ok");
    stores_.recorded_locales.replace(RecordedLocales{{{1, "enUS"}}, {{1, "enUS"}, {2, "koKR"}}});
    stores_.recorded_constant_tables.replace({{"T", {{"X", 2}, {"Y", 3}}}});
    stores_.recorded_constant_strings.replace({{"T", {{"X", "text"}}}});
    stores_.recorded_engine_values.replace({{"buildDate", EngineValue::text("Jan 1 2026")}, {"GetMinRenderScale", EngineValue::number(0.5)}});
    stores_.client_target.replace("ptr");
    RecordedSpellDiminish diminish;
    diminish.supported = true;
    diminish.categories = {RecordedDiminishCategory{1, "Stun", std::nullopt}};
    diminish.rulesets = {{"pvp", std::vector<std::uint32_t>{1, 2}}, {"none", std::nullopt}};
    stores_.recorded_spell_diminish.replace(diminish);
    EXPECT_EQ(check("local l = __host_recorded_locales(1) assert(#l == 2 and l[2].localeName == 'koKR') "
                    "assert(#__host_recorded_locales(false) == 1) "
                    "local t = __host_recorded_constant_table('T') assert(t.X == 'text' and t.Y == 3) "
                    "assert(__host_recorded_engine_value('buildDate') == 'Jan 1 2026') "
                    "assert(__host_recorded_engine_value('GetMinRenderScale') == 0.5) "
                    "assert(__host_client_target() == 'ptr') "
                    "local d = __host_recorded_spell_diminish() "
                    "assert(d.supported == true and d.available == false and d.categories[1].name == 'Stun') "
                    "assert(d.categories[1].icon == nil and #d.rulesets.pvp == 2 and d.rulesets.none == nil)"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
