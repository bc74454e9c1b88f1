#include "skv/lua/vm/chunk_cache.h"

#include <lua5.1/lua.hpp>

#include <fmt/format.h>

#include <bit>
#include <cstring>
#include <optional>
#include <random>

#include "skv/core/files.h"

namespace skv::lua {

namespace {

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
}

std::uint64_t little_endian_word(const char* bytes) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, bytes, sizeof word);
    } else {
        for (int b = 0; b < 8; ++b) word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[b])) << (8 * b);
    }
    return word;
}

int append_to_string(lua_State*, const void* bytes, std::size_t size, void* out) {
    try {
        static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
        return 0;
    } catch (...) {
        return 1;
    }
}

// A kept file: the magic, then the program version, Lua's release and the
// chunk name, each ended by a zero byte, then the source's content hash, the
// bytecode's content hash and the bytecode's size (eight bytes each, least
// significant first), then the bytecode.
constexpr std::string_view kFileMagic = "SKVLUAC2";

void append_u64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

class FileCursor {
public:
    explicit FileCursor(std::string_view bytes) : bytes_(bytes) {}
    bool take_exact(std::string_view expected) {
        if (bytes_.substr(position_, expected.size()) != expected) return false;
        position_ += expected.size();
        return true;
    }
    // A text followed by its zero byte.
    bool take_text(std::string_view expected) { return take_exact(expected) && take_exact(std::string_view("\0", 1)); }
    std::optional<std::uint64_t> take_u64() {
        if (bytes_.size() - position_ < 8) return std::nullopt;
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes_[position_ + i]);
        position_ += 8;
        return value;
    }
    std::string_view rest() const { return bytes_.substr(position_); }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

}  // namespace

std::filesystem::path chunk_cache_file(const ChunkCacheFolder& folder, std::string_view chunk_name) {
    return folder.folder / fmt::format("{:016x}.luac", source_hash(chunk_name));
}

std::optional<HeldBytecode> ChunkCache::read_from_folder(const std::string& chunk_name, std::uint64_t hash) const {
    // Held rather than read: the bootstrap's compiled form alone is 2 MB,
    // and the file cache's pages cost no fresh memory.
    auto held = hold_file_at_most(chunk_cache_file(*folder_, chunk_name), kMaxWholeFileBytes);
    if (!held) return std::nullopt;
    FileCursor cursor((*held)->bytes());
    if (!cursor.take_exact(kFileMagic) || !cursor.take_text(folder_->program_version) ||
        !cursor.take_text(LUA_RELEASE) || !cursor.take_text(chunk_name)) {
        return std::nullopt;
    }
    auto stored_source_hash = cursor.take_u64();
    auto bytecode_hash = cursor.take_u64();
    auto size = cursor.take_u64();
    if (!stored_source_hash || *stored_source_hash != hash || !bytecode_hash || !size ||
        *size != cursor.rest().size()) {
        return std::nullopt;
    }
    std::string_view bytecode = cursor.rest();
    // Only what this cache wrote may be loaded as bytecode, and a damaged
    // file must not reach Lua's loader, which trusts what it reads.
    if (bytecode.substr(0, 4) != LUA_SIGNATURE || content_hash(bytecode) != *bytecode_hash) return std::nullopt;
    return HeldBytecode{std::move(*held), bytecode};
}

std::string ChunkCache::file_header(const std::string& chunk_name, std::uint64_t hash) const {
    std::string bytes = std::string(kFileMagic);
    for (std::string_view text : {std::string_view(folder_->program_version), std::string_view(LUA_RELEASE),
                                  std::string_view(chunk_name)}) {
        bytes += text;
        bytes.push_back('\0');
    }
    append_u64(bytes, hash);
    // The bytecode's content hash and size, written once it is dumped.
    bytes.append(16, '\0');
    return bytes;
}

void ChunkCache::write_to_folder(const std::string& chunk_name, std::string& file, std::size_t bytecode_at) const {
    const std::string_view bytecode = std::string_view(file).substr(bytecode_at);
    std::string fields;
    append_u64(fields, content_hash(bytecode));
    append_u64(fields, bytecode.size());
    file.replace(bytecode_at - fields.size(), fields.size(), fields);
    // A failed write costs only a compile at the next start, so it is not
    // reported. The temporary name differs per writer, since two programs
    // may keep the same chunk at once.
    std::error_code ec;
    std::filesystem::create_directories(folder_->folder, ec);
    const std::filesystem::path path = chunk_cache_file(*folder_, chunk_name);
    std::filesystem::path temporary = path;
    temporary += fmt::format(".{:016x}.tmp", std::random_device{}() ^ (std::uint64_t{std::random_device{}()} << 32));
    (void)replace_file_bytes(path, file, {.temporary = temporary});
}

std::uint64_t source_hash(std::string_view source) {
    std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL;
    std::uint64_t v2 = 0x6c7967656e657261ULL, v3 = 0x7465646279746573ULL;
    std::size_t total = source.size() + 1;  // the trailing 0xFF byte
    auto byte_at = [&](std::size_t i) -> std::uint64_t {
        return i < source.size() ? static_cast<unsigned char>(source[i]) : 0xFFu;
    };
    auto absorb = [&](std::uint64_t m) {
        v3 ^= m;
        sip_round(v0, v1, v2, v3);
        v0 ^= m;
    };
    // Words wholly inside the text are loaded whole; only the last word,
    // which holds the closing 0xFF byte, is put together byte by byte.
    const std::size_t inside = source.size() - source.size() % 8;
    for (std::size_t i = 0; i < inside; i += 8) absorb(little_endian_word(source.data() + i));
    std::size_t whole = total - total % 8;
    // At most one more whole word, ending in the 0xFF byte.
    for (std::size_t i = inside; i < whole; i += 8) {
        std::uint64_t m = 0;
        for (int b = 0; b < 8; ++b) m |= byte_at(i + b) << (8 * b);
        absorb(m);
    }
    std::uint64_t last = static_cast<std::uint64_t>(total & 0xFF) << 56;
    for (std::size_t i = whole; i < total; ++i) last |= byte_at(i) << (8 * (i - whole));
    absorb(last);
    v2 ^= 0xFF;
    for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

std::uint64_t mix_word(std::uint64_t lane, std::uint64_t word) {
    lane += word * kPrime2;
    return rotl(lane, 31) * kPrime1;
}

std::uint64_t fold_lane(std::uint64_t hash, std::uint64_t lane) {
    hash ^= mix_word(0, lane);
    return hash * kPrime1 + kPrime4;
}

std::uint64_t little_endian_u32(const char* bytes) {
    std::uint64_t word = 0;
    for (int b = 0; b < 4; ++b) word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[b])) << (8 * b);
    return word;
}

}  // namespace

// Four lanes of 8-byte words, each mixed by a multiply and a rotation, then
// folded with the length and the tail and spread: the source and compiled
// form of every chunk are hashed at each load, the bootstrap's 3 MB among
// them, where SipHash's one dependent chain took a few percent of a start.
std::uint64_t content_hash(std::string_view bytes) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    std::uint64_t hash = 0;
    if (bytes.size() >= 32) {
        std::uint64_t lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
        for (; end - at >= 32; at += 32) {
            for (int lane = 0; lane < 4; ++lane) lanes[lane] = mix_word(lanes[lane], little_endian_word(at + 8 * lane));
        }
        hash = rotl(lanes[0], 1) + rotl(lanes[1], 7) + rotl(lanes[2], 12) + rotl(lanes[3], 18);
        for (std::uint64_t lane : lanes) hash = fold_lane(hash, lane);
    } else {
        hash = kPrime5;
    }
    hash += bytes.size();
    for (; end - at >= 8; at += 8) hash = rotl(hash ^ mix_word(0, little_endian_word(at)), 27) * kPrime1 + kPrime4;
    if (end - at >= 4) {
        hash = rotl(hash ^ (little_endian_u32(at) * kPrime1), 23) * kPrime2 + kPrime3;
        at += 4;
    }
    for (; at < end; ++at) hash = rotl(hash ^ (static_cast<unsigned char>(*at) * kPrime5), 11) * kPrime1;
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    hash ^= hash >> 32;
    return hash;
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
    // Text that starts like bytecode is refused before any cache is asked,
    // so that a kept entry can never stand in for it.
    if (!source.empty() && source.front() == LUA_SIGNATURE[0]) return load_text_chunk(L, source, chunk_name);
    return run_named_chunk(L, cache, chunk_name, source, content_hash(source));
}

LuaResult<void> run_named_chunk(lua_State* L, ChunkCache& cache, const std::string& chunk_name, std::string_view source,
                                std::uint64_t hash) {
    if (!source.empty() && source.front() == LUA_SIGNATURE[0]) return load_text_chunk(L, source, chunk_name);
    std::optional<HeldBytecode> cached;
    {
        std::lock_guard lock(cache.entries_mutex_);
        auto it = cache.entries_.find(chunk_name);
        if (it != cache.entries_.end() && it->second.source_hash == hash) cached = it->second.bytecode;
    }
    bool from_folder = false;
    if (!cached && cache.folder_) {
        cached = cache.read_from_folder(chunk_name, hash);
        from_folder = cached.has_value();
    }
    if (cached) {
        // Our own cache is the only place binary chunks are loaded from.
        if (luaL_loadbuffer(L, cached->bytes.data(), cached->bytes.size(), chunk_name.c_str()) == 0) {
            if (from_folder) {
                std::lock_guard lock(cache.entries_mutex_);
                cache.entries_.insert_or_assign(chunk_name, BytecodeCacheEntry{hash, std::move(*cached)});
            }
            std::lock_guard lock(cache.stats_mutex_);
            ++cache.stats_.hits;
            if (from_folder) ++cache.stats_.disk_hits;
            return {};
        }
        lua_pop(L, 1);
    }
    {
        std::lock_guard lock(cache.stats_mutex_);
        ++cache.stats_.misses;
    }
    SKV_TRY(load_text_chunk(L, source, chunk_name));
    // The dump goes straight after the kept file's header, and the entry
    // holds it in place: a chunk of megabytes is not copied to be written.
    // Compiled code takes up to about twice the bytes of its source (the
    // bootstrap's, 1.65 times): one buffer of that size takes the dump's
    // many small pieces without growing. Growing a buffer of megabytes
    // copies it into fresh pages; pages reserved but never written cost
    // nothing.
    auto file = std::make_shared<std::string>();
    if (cache.folder_) *file = cache.file_header(chunk_name, hash);
    const std::size_t bytecode_at = file->size();
    file->reserve(bytecode_at + 2 * source.size() + 256);
    if (lua_dump(L, append_to_string, file.get()) == 0) {
        if (cache.folder_) cache.write_to_folder(chunk_name, *file, bytecode_at);
        std::string_view bytes = std::string_view(*file).substr(bytecode_at);
        std::lock_guard lock(cache.entries_mutex_);
        cache.entries_.insert_or_assign(chunk_name, BytecodeCacheEntry{hash, HeldBytecode{std::move(file), bytes}});
    }
    return {};
}

}  // namespace skv::lua
