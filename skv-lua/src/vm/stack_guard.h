#pragma once
// Puts the Lua stack back to the height it had when the guard was made, on
// every way out of the scope.

#include <lua5.1/lua.hpp>

namespace skv::lua {

class StackGuard {
public:
    explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
    ~StackGuard() { lua_settop(L_, top_); }
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

    int top() const { return top_; }

private:
    lua_State* L_;
    int top_;
};

}  // namespace skv::lua
