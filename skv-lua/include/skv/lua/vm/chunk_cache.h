#pragma once
// The compiled form of every chunk a World has compiled, keyed by chunk name
// and checked against a hash of the source, so that a fresh Lua state loads
// unchanged chunks (the bootstrap above all) without compiling them again.
// It belongs to the World and outlives every Lua state.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {

struct BytecodeCacheEntry {
    std::uint64_t source_hash = 0;
    std::string bytecode;
};

struct ChunkCacheStats {
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
};

class ChunkCache {
public:
    ChunkCacheStats stats() const;
    std::size_t size() const;

private:
    friend LuaResult<void> run_named_chunk(lua_State*, ChunkCache&, const std::string&, std::string_view);
    mutable std::mutex entries_mutex_;
    std::unordered_map<std::string, BytecodeCacheEntry> entries_;
    mutable std::mutex stats_mutex_;
    ChunkCacheStats stats_;
};

// SipHash-1-3 with both keys 0 over the bytes followed by one byte 0xFF.
std::uint64_t source_hash(std::string_view source);

// Compiles `source` under `chunk_name` (or loads its cached compiled form)
// and pushes the function without running it. Source text only: a chunk
// whose first byte is 0x1B is refused. A compile error leaves the cache as
// it was.
LuaResult<void> run_named_chunk(lua_State* L, ChunkCache& cache, const std::string& chunk_name,
                                std::string_view source);

}  // namespace skv::lua
