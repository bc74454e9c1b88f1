/*
 * Checks the CBOR writer and reader by evaluating Lua expressions in a world loaded with the
 * encoding helpers. Written bytes are compared as hex text, and bytes to read are built from hex,
 * so each row shows the exact encoding. Failures come back as text starting with "error:", which
 * lets one table mix results and refusals. Writer and reader share a nesting limit of 100 tables,
 * and the writer also has a limit on output size.
 */
#include "skv/lua/vm/cbor.h"

#include <gtest/gtest.h>

#include "encoding_world.h"

namespace skv::lua {
namespace {

using testing::evaluate;
using testing::kEncodingBootstrap;

// The value is Lua source, not a finished value, and expected is the text that evaluating it must
// give.
struct Case {
    const char* value;
    const char* expected;
};

TEST(Cbor, WritesLuaValues) {
    World world(kEncodingBootstrap);
    // Negative integers store -1 - n, so -500 is written as 499, or 01 F3. Strings are written as
    // byte strings (43 for three bytes). A table with keys 1 to n becomes an array; a hole makes
    // it a map, so {1, 2, nil, 4} has three pairs. An empty table is an array, and metatables are
    // not consulted.
    const Case cases[] = {
        {"nil", "F6"},
        {"false", "F4"},
        {"true", "F5"},
        {"{}", "80"},
        {"{10, 20}", "82 0A 14"},
        {"'abc'", "43 61 62 63"},
        {"1.5", "F9 3E 00"},
        {"-1.5", "F9 BE 00"},
        {"65504.5", "FA 47 7F E0 80"},
        {"2^-24", "F9 00 01"},
        {"0.1", "FB 3F B9 99 99 99 99 99 9A"},
        {"100000", "1A 00 01 86 A0"},
        {"23", "17"},
        {"24", "18 18"},
        {"256", "19 01 00"},
        {"2^32", "1B 00 00 00 01 00 00 00 00"},
        {"-1", "20"},
        {"-500", "39 01 F3"},
        {"2^63", "1B 80 00 00 00 00 00 00 00"},
        {"-2^64", "3B FF FF FF FF FF FF FF FF"},
        {"2^64", "FA 5F 80 00 00"},
        {"-0", "00"},
        {"1e-20", "00"},
        {"0/0", "F9 7E 00"},
        {"1/0", "F9 7C 00"},
        {"-1/0", "F9 FC 00"},
        {"{1, 2, nil, 4}", "A3 01 01 02 02 04 04"},
        {"{[1] = 'a', [2] = 'b'}", "82 41 61 41 62"},
        {"{x = true}", "A1 41 78 F5"},
        {"{[{}] = 1}", "A1 80 01"},
        {"setmetatable({}, {__index = function() error('no') end})", "80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(evaluate(world, std::string("hexbytes(call('serialize_cbor', ") + c.value + ", false))"), c.expected)
            << c.value;
    }
}

// The last argument chooses between refusing and skipping. When true, an unwritable value becomes
// F7 (undefined), and a pair whose key can't be written is left out, which lowers the map's count
// from 2 to 1.
TEST(Cbor, RefusesOrSkipsWhatCannotBeWritten) {
    World world(kEncodingBootstrap);
    // The table loop contains itself and is refused, while pair merely holds the same table twice.
    // Cycle detection must therefore look at the tables still being written, not at every table
    // seen before.
    testing::run(world, "loop = {1}; loop[2] = loop; shared = {7}; pair = {shared, shared}");
    const Case cases[] = {
        {"call('serialize_cbor', print, false)", "error: a function can't be serialized"},
        {"hexbytes(call('serialize_cbor', print, true))", "F7"},
        {"call('serialize_cbor', {1, print}, false)", "error: a function can't be serialized"},
        {"hexbytes(call('serialize_cbor', {1, print}, true))", "82 01 F7"},
        {"hexbytes(call('serialize_cbor', {[print] = 1, a = 2}, true))", "A1 41 61 02"},
        {"call('serialize_cbor', coroutine.create(function() end), false)", "error: a thread can't be serialized"},
        {"call('serialize_cbor', loop, false)", "error: the table holds a reference to itself"},
        {"hexbytes(call('serialize_cbor', loop, true))", "82 01 F7"},
        {"hexbytes(call('serialize_cbor', pair, false))", "82 81 07 81 07"},
        {"#call('serialize_cbor', nested(100), false)", "100"},
        {"call('serialize_cbor', nested(101), false)", "error: tables are nested deeper than 100 levels"},
        {"hexbytes(string.sub(call('serialize_cbor', nested(101), true), 99))", "81 81 F7"},
    };
    for (const Case& c : cases) EXPECT_EQ(evaluate(world, c.value), c.expected) << c.value;
}

TEST(Cbor, StopsATableGraphThatWouldWriteWithoutEnd) {
    // Each level holds the one below twice: 2^60 paths to the bottom.
    World world(kEncodingBootstrap);
    // The graph is 61 tables deep and has no cycle, so neither of those checks stops it. The size
    // limit must, and it raises an error even when the last argument is true.
    testing::run(world, "graph = {} for _ = 1, 60 do graph = {graph, graph} end");
    for (const char* ignore : {"false", "true"}) {
        EXPECT_EQ(evaluate(world, std::string("call('serialize_cbor', graph, ") + ignore + ")"),
                  "error: the serialized value is larger than 104857600 bytes");
    }
}

// Both F6 and F7 read as nil, and text strings are accepted as well as the byte strings the writer
// produces. A repeated key takes the later value, but a pair with a nil value is skipped: a = 1
// followed by a = nil leaves 1.
TEST(Cbor, ReadsCborIntoLuaValues) {
    World world(kEncodingBootstrap);
    // Header errors name the low five bits of the first byte, so F8 20 reports 24, not 32. In the
    // first BB row the count is 2^63 + 1; doubled in 64 bits it wraps to 2, which would match the
    // two bytes that follow.
    const Case cases[] = {
        {"call('deserialize_cbor', '')", "nil"},
        {"call('deserialize_cbor', frombytes('F6'))", "nil"},
        {"call('deserialize_cbor', frombytes('F7'))", "nil"},
        {"call('deserialize_cbor', frombytes('F5'))", "true"},
        {"next(call('deserialize_cbor', frombytes('80')))", "nil"},
        {"call('deserialize_cbor', frombytes('F9 3E 00'))", "1.5"},
        {"call('deserialize_cbor', frombytes('F9 7C 00'))", "inf"},
        {"call('deserialize_cbor', frombytes('F9 00 01')) == 2^-24", "true"},
        {"call('deserialize_cbor', frombytes('FA 47 7F E0 80'))", "65504.5"},
        {"call('deserialize_cbor', frombytes('39 01 F3'))", "-500"},
        {"call('deserialize_cbor', frombytes('3B FF FF FF FF FF FF FF FF')) == -2^64", "true"},
        {"call('deserialize_cbor', frombytes('63 61 62 63'))", "abc"},
        {"call('deserialize_cbor', frombytes('83 01 F6 03'))[3]", "3"},
        {"call('deserialize_cbor', frombytes('83 01 F6 03'))[2]", "nil"},
        {"call('deserialize_cbor', frombytes('A2 41 61 01 41 61 02')).a", "2"},
        {"call('deserialize_cbor', frombytes('A2 41 61 01 41 61 F6')).a", "1"},
        {"call('deserialize_cbor', call('serialize_cbor', {x = {1, 2, {y = 'z'}}}, false)).x[3].y", "z"},
        {"call('deserialize_cbor', frombytes('9F'))", "error: DeserializeCBOR: indefinite lengths aren't supported"},
        {"call('deserialize_cbor', frombytes('C1 00'))", "error: DeserializeCBOR: tags aren't supported"},
        {"call('deserialize_cbor', frombytes('F8 20'))", "error: DeserializeCBOR: unsupported simple value 24"},
        {"call('deserialize_cbor', frombytes('E0'))", "error: DeserializeCBOR: unsupported simple value 0"},
        {"call('deserialize_cbor', frombytes('1C'))", "error: DeserializeCBOR: invalid item header 28"},
        {"call('deserialize_cbor', frombytes('01 02'))", "error: DeserializeCBOR: extra data after the value"},
        {"call('deserialize_cbor', frombytes('9A FF FF FF FF'))", "error: DeserializeCBOR: the data ends too soon"},
        {"call('deserialize_cbor', frombytes('19 01'))", "error: DeserializeCBOR: the data ends too soon"},
        {"call('deserialize_cbor', frombytes('44 61 62'))", "error: DeserializeCBOR: the data ends too soon"},
        {"call('deserialize_cbor', frombytes('82 01'))", "error: DeserializeCBOR: the data ends too soon"},
        // A count whose double would wrap around to a small number.
        {"call('deserialize_cbor', frombytes('BB 80 00 00 00 00 00 00 01 01 02'))",
         "error: DeserializeCBOR: the data ends too soon"},
        {"call('deserialize_cbor', frombytes('BB FF FF FF FF FF FF FF FF 01 02'))",
         "error: DeserializeCBOR: the data ends too soon"},
        {"call('deserialize_cbor', frombytes('A1 F6 01'))", "error: DeserializeCBOR: a map key can't be nil or NaN"},
        {"call('deserialize_cbor', frombytes('A1 F9 7E 00 01'))",
         "error: DeserializeCBOR: a map key can't be nil or NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(evaluate(world, c.value), c.expected) << c.value;
}

// Byte 129 (81) opens an array of one item and 128 (80) is an empty array. So 99 openers plus the
// empty array make exactly 100 tables and pass, while 100 openers make 101 and fail.
TEST(Cbor, BoundsTheNestingItReads) {
    World world(kEncodingBootstrap);
    // Bytes 161 and 128 open a map of one pair whose key is an empty array, so that row nests
    // through map values and shows the limit covers maps too.
    const Case cases[] = {
        {"type(call('deserialize_cbor', string.rep('\\129', 99) .. '\\128'))", "table"},
        {"call('deserialize_cbor', string.rep('\\129', 100) .. '\\128')",
         "error: DeserializeCBOR: tables are nested deeper than 100 levels"},
        {"call('deserialize_cbor', string.rep('\\161\\128', 101) .. '\\1')",
         "error: DeserializeCBOR: tables are nested deeper than 100 levels"},
        // Far deeper than any native stack would allow without the bound.
        {"call('deserialize_cbor', string.rep('\\129', 1000000))",
         "error: DeserializeCBOR: tables are nested deeper than 100 levels"},
    };
    for (const Case& c : cases) EXPECT_EQ(evaluate(world, c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace skv::lua
