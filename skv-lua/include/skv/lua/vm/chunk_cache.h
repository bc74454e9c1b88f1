#pragma once
// The compiled form of every chunk a World has compiled, keyed by chunk name
// and checked against a hash of the source, so that a fresh Lua state loads
// unchanged chunks (the bootstrap above all) without compiling them again.
// It belongs to the World and outlives every Lua state. Given a folder, it
// also keeps each compiled chunk there, so that the next start of the
// program skips the compile as well.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {

// Compiled bytes and what keeps them alive: the string a compile dumped
// into, or the kept file they were mapped from.
struct HeldBytecode {
    std::shared_ptr<const void> owner;
    std::string_view bytes;
};

struct BytecodeCacheEntry {
    // The source's content_hash.
    std::uint64_t source_hash = 0;
    // Shared so that a hit loads from the entry without copying it, while a
    // new compile may replace the entry under another state.
    HeldBytecode bytecode;
};

struct ChunkCacheStats {
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
    // Hits that came from the folder rather than from memory.
    std::uint64_t disk_hits = 0;
};

// Where compiled chunks are kept between runs, and the version of the program
// that wrote them: an entry of another version is compiled again.
struct ChunkCacheFolder {
    std::filesystem::path folder;
    std::string program_version;
};

class ChunkCache {
public:
    ChunkCache() = default;
    explicit ChunkCache(std::optional<ChunkCacheFolder> folder) : folder_(std::move(folder)) {}

    ChunkCacheStats stats() const;
    std::size_t size() const;

private:
    friend LuaResult<void> run_named_chunk(lua_State*, ChunkCache&, const std::string&, std::string_view,
                                           std::uint64_t);
    std::optional<HeldBytecode> read_from_folder(const std::string& chunk_name, std::uint64_t hash) const;
    // A kept file's bytes up to its bytecode, whose hash and size are left
    // as zero bytes; write_to_folder fills them in the file that holds the
    // bytecode from bytecode_at on, and writes it.
    std::string file_header(const std::string& chunk_name, std::uint64_t hash) const;
    void write_to_folder(const std::string& chunk_name, std::string& file, std::size_t bytecode_at) const;

    std::optional<ChunkCacheFolder> folder_;
    mutable std::mutex entries_mutex_;
    std::unordered_map<std::string, BytecodeCacheEntry> entries_;
    mutable std::mutex stats_mutex_;
    ChunkCacheStats stats_;
};

// SipHash-1-3 with both keys 0 over the bytes followed by one byte 0xFF:
// the kept files' names, from their chunk names.
std::uint64_t source_hash(std::string_view source);

// A fast 64-bit hash of bytes, not for use against an adversary: a chunk's
// source is kept under it, and a kept file's compiled bytes are checked
// against it before Lua's loader, which trusts what it reads, sees them.
std::uint64_t content_hash(std::string_view bytes);

// The file under the cache folder that holds the compiled form of the chunk.
std::filesystem::path chunk_cache_file(const ChunkCacheFolder& folder, std::string_view chunk_name);

// Compiles `source` under `chunk_name` (or loads its cached compiled form)
// and pushes the function without running it. Source text only: a chunk
// whose first byte is 0x1B is refused. A compile error leaves the cache as
// it was. A kept file that is damaged, or that another version or another
// source wrote, is compiled again and replaced, never loaded.
LuaResult<void> run_named_chunk(lua_State* L, ChunkCache& cache, const std::string& chunk_name,
                                std::string_view source);
// The same, with the source's content_hash given: the program's own
// bootstrap, a few megabytes that never change, is hashed once a process
// rather than at every state set up with it.
LuaResult<void> run_named_chunk(lua_State* L, ChunkCache& cache, const std::string& chunk_name, std::string_view source,
                                std::uint64_t source_hash);

}  // namespace skv::lua
