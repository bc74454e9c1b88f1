#include "skv/lua/vm/chunk_cache.h"

#include <lua5.1/lua.hpp>

#include <optional>

namespace skv::lua {

namespace {

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
}

int append_to_string(lua_State*, const void* bytes, std::size_t size, void* out) {
    try {
        static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
        return 0;
    } catch (...) {
        return 1;
    }
}

}  // namespace

std::uint64_t source_hash(std::string_view source) {
    std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL;
    std::uint64_t v2 = 0x6c7967656e657261ULL, v3 = 0x7465646279746573ULL;
    std::size_t total = source.size() + 1;  // the trailing 0xFF byte
    auto byte_at = [&](std::size_t i) -> std::uint64_t {
        return i < source.size() ? static_cast<unsigned char>(source[i]) : 0xFFu;
    };
    std::size_t whole = total - total % 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t m = 0;
        if (i + 8 <= source.size()) {
            for (int b = 0; b < 8; ++b) m |= static_cast<std::uint64_t>(static_cast<unsigned char>(source[i + b])) << (8 * b);
        } else {
            for (int b = 0; b < 8; ++b) m |= byte_at(i + b) << (8 * b);
        }
        v3 ^= m;
        sip_round(v0, v1, v2, v3);
        v0 ^= m;
    }
    std::uint64_t last = static_cast<std::uint64_t>(total & 0xFF) << 56;
    for (std::size_t i = whole; i < total; ++i) last |= byte_at(i) << (8 * (i - whole));
    v3 ^= last;
    sip_round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xFF;
    for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

ChunkCacheStats ChunkCache::stats() const {
    std::lock_guard lock(stats_mutex_);
    return stats_;
}

std::size_t ChunkCache::size() const {
    std::lock_guard lock(entries_mutex_);
    return entries_.size();
}

LuaResult<void> run_named_chunk(lua_State* L, ChunkCache& cache, const std::string& chunk_name,
                                std::string_view source) {
    std::uint64_t hash = source_hash(source);
    std::optional<std::string> cached;
    {
        std::lock_guard lock(cache.entries_mutex_);
        auto it = cache.entries_.find(chunk_name);
        if (it != cache.entries_.end() && it->second.source_hash == hash) cached = it->second.bytecode;
    }
    if (cached) {
        // Our own cache is the only place binary chunks are loaded from.
        if (luaL_loadbuffer(L, cached->data(), cached->size(), chunk_name.c_str()) == 0) {
            std::lock_guard lock(cache.stats_mutex_);
            ++cache.stats_.hits;
            return {};
        }
        lua_pop(L, 1);
    }
    {
        std::lock_guard lock(cache.stats_mutex_);
        ++cache.stats_.misses;
    }
    SKV_TRY(load_text_chunk(L, source, chunk_name));
    std::string bytecode;
    if (lua_dump(L, append_to_string, &bytecode) == 0) {
        std::lock_guard lock(cache.entries_mutex_);
        cache.entries_.insert_or_assign(chunk_name, BytecodeCacheEntry{hash, std::move(bytecode)});
    }
    return {};
}

}  // namespace skv::lua
