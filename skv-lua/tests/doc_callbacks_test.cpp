/*
 * Checks the functions through which Lua asks for API documentation held in WorldStores. They are
 * registered once in SetUp and read the store when called, so documentation installed later is
 * seen without registering again. The first test covers the empty store, where nothing is
 * documented and every event passes; the second installs a small set and checks each kind of
 * answer.
 */
#include "skv/lua/callbacks/doc_callbacks.h"

#include <gtest/gtest.h>

#include "lua_test_support.h"
#include <lua5.1/lua.hpp>

#include "skv/lua/world/world.h"

namespace skv::lua {
namespace {

// The callbacks work on stores_, which the tests change from C++ between registration and the Lua
// calls.
class DocCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        vm_ = LuaVm::create();
        register_doc_callbacks(vm_->state(), stores_);
        register_error_frame_switch(vm_->state(), stores_);
    }
    std::string check(const std::string& code) { return test::run_lua(*vm_, code); }
    std::unique_ptr<LuaVm> vm_;
    WorldStores stores_;
};

TEST_F(DocCallbacks, AnswerAnEmptyStoreAsUndocumented) {
    // Without authoritative documentation an unknown event can't be called wrong, so 'ANY' is
    // valid. Lists come back as empty tables, not nil, so Lua can walk them unchecked. A number is
    // accepted as a namespace name and simply not found, but a missing argument raises an error.
    EXPECT_EQ(check("assert(__host_docs_authoritative() == false and __host_event_is_valid('ANY') == true) "
                    "assert(__host_doc_defaults('C_Map.GetMapInfo') == nil) "
                    "assert(next(__host_doc_namespaces()) == nil and next(__host_doc_enums()) == nil) "
                    "assert(next(__host_doc_constants()) == nil) "
                    "assert(__host_doc_namespace(5) == false and not pcall(__host_doc_namespace)) "
                    "assert(__host_show_blizzard_error_frame() == false)"),
              "ok");
}

TEST_F(DocCallbacks, AnswerFromTheInstalledDocumentation) {
    ApiDocStore docs;
    // Flush is documented with no defaults and must give an empty table, which Lua can tell from
    // the nil of an undocumented name.
    docs.signatures = {{"C_Map.GetMapInfo", {"nil"}}, {"C_Map.Flush", {}}};
    docs.namespaces = {"C_Map", "C_Bank"};
    docs.enums = {{"UIMapType", {{"Zone", 3}}}};
    docs.constants = {{"Consts", "MAX", "number", "5"}};
    docs.events = {"PLAYER_LOGIN"};
    docs.undefined_types = {"Mystery"};
    docs.widget_methods = {{"SimpleFrameAPI.GetID", {"0"}}};
    // From here on the event list is binding: PLAYER_LOGIN is valid and NOPE is not.
    docs.authoritative = true;
    stores_.api_docs.replace(docs);
    stores_.show_blizzard_error_frame.set(true);
    // Names are case-sensitive and namespaces come back sorted, so C_Bank precedes C_Map. Each
    // call builds a new enum table, hence a ~= b, and a script that changes its copy doesn't
    // affect the next caller. A constant is a row of four texts, so its value is '5' and not a
    // number.
    EXPECT_EQ(check("assert(__host_docs_authoritative() == true) "
                    "assert(__host_doc_defaults('C_Map.GetMapInfo')[1] == 'nil') "
                    "local none = __host_doc_defaults('C_Map.Flush') assert(type(none) == 'table' and #none == 0) "
                    "assert(__host_doc_defaults('c_Map.GetMapInfo') == nil) "
                    "local ns = __host_doc_namespaces() assert(ns[1] == 'C_Bank' and ns[2] == 'C_Map') "
                    "local a, b = __host_doc_enums(), __host_doc_enums() assert(a ~= b and a.UIMapType.Zone == 3) "
                    "local c = __host_doc_constants()[1] assert(c[1] == 'Consts' and c[4] == '5') "
                    "assert(__host_event_is_valid('PLAYER_LOGIN') and not __host_event_is_valid('NOPE')) "
                    "assert(__host_doc_type_undefined('Mystery') and not __host_doc_type_undefined('X')) "
                    "assert(__host_widget_doc_defaults('SimpleFrameAPI.GetID')[1] == '0') "
                    "assert(__host_show_blizzard_error_frame() == true)"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
