/*
 * Compiles small Lua sources to bytecode and checks which global stores setglobal_sites reads back
 * from the bytes. dump() makes each chunk in a VM of its own, so the tests share no state and need
 * only the resulting string. Whole chunks must give the main function's stores with their lines,
 * while altered or shortened ones must give nullopt. The last test feeds ChunkCursor bytes written
 * by hand.
 */
#include "skv/lua/vm/compiled_chunk.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {
namespace {

// lua_dump hands over the bytecode in pieces, so each call appends; returning 0 asks for the next
// piece, and any other value would end the dump.
int append(lua_State*, const void* bytes, std::size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return 0;
}

std::string dump(const std::string& source) {
    auto vm = LuaVm::create();
    EXPECT_TRUE(load_text_chunk(vm->state(), source, "=t"));
    std::string bytes;
    lua_dump(vm->state(), append, &bytes);
    return bytes;
}

using Sites = std::vector<std::pair<std::int64_t, std::string>>;

TEST(CompiledChunk, ListsOwnGlobalStoresWithTheirLines) {
    EXPECT_EQ(setglobal_sites(dump("local a = 1\n\nX = a\n")), (Sites{{3, "X"}}));
    EXPECT_EQ(setglobal_sites(dump("\n\n_G.X = 1\n")), Sites{});
    EXPECT_EQ(setglobal_sites(dump("Y = 1\nlocal function f() Z = 2 end\n")), (Sites{{1, "Y"}}));
    // The main chunk's stores after nested functions with constants, locals
    // and upvalues of their own, which the reader steps over.
    EXPECT_EQ(setglobal_sites(dump("local u = 'up'\nlocal function f(a)\n  local s = 'x' .. a .. u\n  W = s\n"
                                   "  return function() return s, 1.5, true end\nend\nV = f\n")),
              (Sites{{7, "V"}}));
}

TEST(CompiledChunk, RefusesForeignOrDamagedChunks) {
    std::string good = dump("local u = 'up'\nX = function(a) local s = 'str' .. u return s, 2.5 end");
    std::string lua52 = good;
    // Byte 4 follows the four-byte signature and holds the version, 0x51 for Lua 5.1.
    lua52[4] = 0x52;
    EXPECT_EQ(setglobal_sites(lua52), std::nullopt);
    // The header takes 12 bytes, so 11 end inside it; the loop then cuts at each later byte.
    EXPECT_EQ(setglobal_sites(good.substr(0, 11)), std::nullopt);
    for (std::size_t cut = 12; cut < good.size(); ++cut) {
        EXPECT_EQ(setglobal_sites(good.substr(0, cut)), std::nullopt) << cut;
    }
    // A huge instruction count must fail, not allocate.
    std::string huge = good;
    std::size_t source_length_at = 12;
    // The name "=t" is stored with its NUL, so its length is 3 and after_source is 12 + 8 + 3 =
    // 23. Reading one length byte is enough for so short a name on a little-endian host.
    std::size_t after_source = source_length_at + 8 + static_cast<unsigned char>(good[source_length_at]);
    // Two line numbers and four single-byte fields come before the instruction count, which puts
    // it at 23 + 12 = 35.
    std::size_t count_at = after_source + 4 + 4 + 4;
    // 0x7F in all four bytes keeps the count positive, so a check for negative counts alone
    // wouldn't stop it.
    for (int i = 0; i < 4; ++i) huge[count_at + i] = '\x7F';
    EXPECT_EQ(setglobal_sites(huge), std::nullopt);
}

TEST(CompiledChunk, ReadsChunkStringsAndCounts) {
    // The stored length 2 includes the NUL, yet the string read back is just "a".
    std::string bytes = std::string("\x02\x00\x00\x00\x00\x00\x00\x00", 8) + "a" + std::string(1, '\0') +
                        std::string("\xFF\xFF\xFF\xFF", 4);
    ChunkCursor cursor(bytes, 0, 4, 8, 4, 8);
    auto text = cursor.read_chunk_string();
    ASSERT_TRUE(text && *text);
    EXPECT_EQ(**text, "a");
    EXPECT_EQ(cursor.read_chunk_count(), std::nullopt);  // -1
    // A length of zero is an absent string: the outer optional is set because the read worked, and
    // the inner one is empty.
    ChunkCursor empty(std::string_view("\0\0\0\0\0\0\0\0", 8), 0, 4, 8, 4, 8);
    auto absent = empty.read_chunk_string();
    ASSERT_TRUE(absent);
    EXPECT_FALSE(*absent);
}

}  // namespace
}  // namespace skv::lua
