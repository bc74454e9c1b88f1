#pragma once
// The bootstrap program that rebuilds the game's Lua environment in every
// fresh Lua state: the files that skv-lua/bootstrap/manifest.txt lists,
// joined in its order at build time, run by the World as the one chunk
// "SKV_Bootstrap.lua".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skv::lua {

// The name the World runs the bootstrap under, as Lua's debug information
// gives it.
inline constexpr std::string_view kBootstrapChunkName = "SKV_Bootstrap.lua";

std::string_view bootstrap_source();
// content_hash of bootstrap_source(), worked out at the first call.
std::uint64_t bootstrap_source_hash();

// A line of one of the bootstrap's files: its path below skv-lua/bootstrap/
// as the manifest writes it, and the line in it (1 for its first).
struct BootstrapPlace {
    std::string_view file;
    std::int64_t line = 0;
    bool operator==(const BootstrapPlace&) const = default;
};

// The file and line behind `joined_line` of the built bootstrap's chunk,
// from the map the build writes while it joins the files; nothing for a line
// outside the chunk. The line after a file's last, which the join adds, is
// the file's line one past its last.
std::optional<BootstrapPlace> bootstrap_place(std::int64_t joined_line);

// "frames/frames.lua:301" for a line of the built bootstrap's chunk, the
// chunk named as Lua's debug information names it ("SKV_Bootstrap.lua") or
// as its short source does ([string "SKV_Bootstrap.lua"]); empty for any
// other chunk or line.
std::string bootstrap_place_label(std::string_view chunk, std::int64_t joined_line);

}  // namespace skv::lua
