#include "skv/lua/vm/host_function.h"

#include <lua5.1/lua.hpp>

#include <new>

#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {

namespace {

constexpr const char* kHostBoxMetatable = "skv.host_function";

struct HostBox {
    HostBody body;
};

int collect_host_box(lua_State* L) {
    auto* box = static_cast<HostBox*>(lua_touserdata(L, 1));
    if (box) box->~HostBox();
    return 0;
}

int host_trampoline(lua_State* L) {
    bool failed = false;
    int results = 0;
    {
        LuaVm* vm = LuaVm::from_state(L);
        bool previous = vm ? vm->set_limit_enforced(false) : false;
        auto* box = static_cast<HostBox*>(lua_touserdata(L, lua_upvalueindex(1)));
        try {
            HostResult result = box->body(L);
            if (result) {
                results = *result;
            } else {
                lua_pushlstring(L, result.error().data(), result.error().size());
                failed = true;
            }
        } catch (const std::exception& e) {
            lua_pushstring(L, e.what());
            failed = true;
        } catch (...) {
            lua_pushliteral(L, "internal error in a native function");
            failed = true;
        }
        if (vm) vm->set_limit_enforced(previous);
    }
    // Every C++ object of the body is gone here; the message is on the stack.
    if (failed) return lua_error(L);
    return results;
}

}  // namespace

void push_host_function(lua_State* L, HostBody body) {
    void* memory = lua_newuserdata(L, sizeof(HostBox));
    new (memory) HostBox{std::move(body)};
    if (luaL_newmetatable(L, kHostBoxMetatable)) {
        lua_pushcfunction(L, collect_host_box);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, host_trampoline, 1);
}

void register_host_function(lua_State* L, const char* name, HostBody body) {
    push_host_function(L, std::move(body));
    lua_setglobal(L, name);
}

}  // namespace skv::lua
