#pragma once
// The bootstrap program that rebuilds the game's Lua environment in every
// fresh Lua state: the files that skv-lua/bootstrap/manifest.txt lists,
// joined in its order at build time, run by the World as the one chunk
// "SKV_Bootstrap.lua".

#include <string_view>

namespace skv::lua {

std::string_view bootstrap_source();

}  // namespace skv::lua
