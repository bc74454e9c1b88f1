/*
 * Checks the __host_encoding_* callbacks by evaluating Lua expressions and comparing the text that
 * comes back. The tests build a World from kEncodingBootstrap, whose call() drops the leading ok
 * flag, and mostly pass tables of expressions to expect_cases. Because evaluate() applies
 * tostring, a nil or a boolean is compared as a word. Malformed text to decode gives ok with nil,
 * while a failed compress or decompress gives a message that call() prefixes with "error: ". The
 * size limit test also calls compress_bytes and decompress_bytes directly.
 */
#include "skv/lua/vm/encoding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "encoding_world.h"
#include "skv/core/world_state.h"

namespace skv::lua {
namespace {

using testing::evaluate;
using testing::kEncodingBootstrap;

// The expected text is a C string and so ends at its first NUL; results that hold zero bytes are
// compared as hex or inside Lua instead.
struct Case {
    const char* expression;
    const char* expected;
};

// The cases share one World and run in order, so a global set by one is visible to the next. A
// mismatch does not stop the rest, and the expression is printed because they all fail on the same
// line.
void expect_cases(World& world, std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(evaluate(world, c.expression), c.expected) << c.expression;
}

TEST(Encoding, RegistersTheTenCallbacksInAWorld) {
    World world(kEncodingBootstrap);
    for (const char* name : {"encode_base64", "decode_base64", "encode_hex", "decode_hex", "compress", "decompress",
                             "serialize_cbor", "deserialize_cbor", "serialize_json", "deserialize_json"}) {
        EXPECT_EQ(evaluate(world, std::string("type(__host_encoding_") + name + ")"), "function") << name;
    }
    // The expression after the reload needs both the bootstrap's call() and the host callback to
    // be there again in the reloaded VM.
    world.hot_reload_vm(EngineWorldState{});
    EXPECT_EQ(evaluate(world, "call('encode_hex', 255)"), "323535");
}

// A number is encoded as its decimal text: 255 becomes "255", whose bytes are 32 35 35. An odd
// length or a non-hex digit decodes to two values, ok and nil, which the select('#') case tells
// apart from a lone nil.
TEST(Encoding, EncodesAndDecodesHex) {
    World world(kEncodingBootstrap);
    expect_cases(world, {
        {"call('encode_hex', 255)", "323535"},
        {"call('encode_hex', '\\0\\255\\16')", "00ff10"},
        {"call('encode_hex', '')", ""},
        {"call('decode_hex', '4A4b')", "JK"},
        {"call('decode_hex', '4a6B')", "Jk"},
        {"call('decode_hex', '')", ""},
        {"select('#', __host_encoding_decode_hex('abc'))", "2"},
        {"call('decode_hex', 'abc')", "nil"},
        {"call('decode_hex', 'zz')", "nil"},
        {"call('decode_hex', '0g')", "nil"},
    });
}

// Bytes 251, 255, 191 split into the sextets 62, 63, 62, 63, so they exercise just the two
// characters in which the alphabets differ. Variant 1 is the URL-safe one, and an unknown variant
// such as 7 encodes like 0. Decoding takes missing or partial padding, but not too much of it, nor
// a lone final character, which carries six bits and no full byte.
TEST(Encoding, EncodesAndDecodesBase64) {
    World world(kEncodingBootstrap);
    expect_cases(world, {
        {"call('encode_base64', 'a', 0)", "YQ=="},
        {"call('encode_base64', '', 0)", ""},
        {"call('encode_base64', '\\251\\255\\191', 0)", "+/+/"},
        {"call('encode_base64', '\\251\\255\\191', 1)", "-_-_"},
        {"call('encode_base64', '\\251\\255\\191', 7)", "+/+/"},
        {"call('decode_base64', 'YWJjZA==', 0)", "abcd"},
        {"call('decode_base64', 'YWJjZA=', 0)", "abcd"},
        {"call('decode_base64', 'YWJjZA', 0)", "abcd"},
        {"call('decode_base64', '', 0)", ""},
        {"call('decode_base64', '-_-_', 1)", "\xfb\xff\xbf"},
        {"call('decode_base64', '-_-_', 0)", "nil"},
        {"call('decode_base64', '+/+/', 1)", "nil"},
        {"call('decode_base64', 'YWJj\\nZA==', 0)", "nil"},
        {"call('decode_base64', 'YW=jZA==', 0)", "nil"},
        {"call('decode_base64', 'YWJjZA===', 0)", "nil"},
        {"call('decode_base64', 'YWJjZ', 0)", "nil"},
        // The last character carries bits beyond the decoded byte.
        {"call('decode_base64', 'YR==', 0)", "nil"},
    });
}

TEST(Encoding, CompressesAndDecompressesEveryMethod) {
    World world(kEncodingBootstrap);
    // That is 5000 times 8 bytes plus 2, or 40002; the closing zero and 255 bytes would expose
    // text handling that stops at a NUL.
    testing::run(world, "source = string.rep('skarvel ', 5000) .. '\\0\\255'");
    for (int method : {0, 1, 2}) {
        for (int level : {0, 1, 2, 5}) {
            std::string m = std::to_string(method);
            std::string round_trip = "call('decompress', call('compress', source, " + m + ", " +
                                     std::to_string(level) + "), " + m + ") == source";
            // The comparison happens in Lua, so the binary data never has to pass through an
            // expected C string.
            EXPECT_EQ(evaluate(world, round_trip), "true") << method << " " << level;
        }
    }
    // The first case adds 1 so that equal sizes pass too. Cutting two bytes off a zlib stream
    // leaves the data whole but the checksum short, which must still count as a truncated stream.
    expect_cases(world, {
        {"#call('compress', source, 1, 2) < #call('compress', source, 1, 1) + 1", "true"},
        {"hexbytes(call('compress', '', 1, 0))", "78 9C 03 00 00 00 00 01"},
        {"string.sub(hexbytes(call('compress', 'x', 2, 0)), 1, 5)", "1F 8B"},
        {"call('compress', 'x', 3, 0)", "error: invalid compression method 3"},
        {"call('decompress', 'x', -1)", "error: invalid compression method -1"},
        {"call('decompress', 'not zlib data', 1)", "error: DecompressString failed: incorrect header check"},
        {"call('decompress', 'not gzip data', 2)", "error: DecompressString failed: incorrect header check"},
        {"call('decompress', frombytes('78bb062c0215cb00110ae5f9453929001a0b045d'), 1)",
         "error: DecompressString failed: the stream needs a preset dictionary"},
        {"call('decompress', '', 0)",
         "error: DecompressString failed: the compressed data ends before the end of its stream"},
        {"call('decompress', string.sub(call('compress', source, 1, 0), 1, -3), 1)",
         "error: DecompressString failed: the compressed data ends before the end of its stream"},
    });
    // A flipped checksum byte.
    expect_cases(world, {{"call('decompress', (function() local c = call('compress', source, 1, 0) "
                          "return string.sub(c, 1, -2) .. string.char((string.byte(c, -1) + 1) % 256) end)(), 1)",
                          "error: DecompressString failed: incorrect data check"}});
}

TEST(Encoding, RefusesOutputPastTheLimitWithoutInflatingTheRest) {
    // Output of exactly the limit is accepted; the byte appended further down makes the smallest
    // input that must be refused.
    std::string zeros(kDecompressedSizeLimit, '\0');
    auto exact = compress_bytes(zeros, CompressionMethod::Zlib, 1);
    ASSERT_TRUE(exact);
    auto back = decompress_bytes(*exact, CompressionMethod::Zlib);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), kDecompressedSizeLimit);

    zeros.push_back('\0');
    auto one_more = compress_bytes(zeros, CompressionMethod::Gzip, 1);
    ASSERT_TRUE(one_more);
    zeros = {};
    World world(kEncodingBootstrap);
    lua_State* L = world.state();
    // The length is passed along because gzip data holds zero bytes.
    lua_pushlstring(L, one_more->data(), one_more->size());
    lua_setglobal(L, "bomb");
    EXPECT_EQ(evaluate(world, "call('decompress', bomb, 2)"),
              "error: DecompressString: the output is larger than 104857600 bytes");
    // A limit of 0 still admits a stream that inflates to nothing. The view needs its explicit
    // length of 8, as the literal has a NUL at its fourth byte, and the "?" keeps a failure from
    // looking like the empty result.
    auto empty = decompress_bytes(std::string_view("\x78\x9c\x03\x00\x00\x00\x00\x01", 8), CompressionMethod::Zlib, 0);
    EXPECT_EQ(empty.value_or("?"), "") << (empty ? "" : empty.error());
}

// Arguments that cannot be converted raise a Lua error instead of returning a false flag, hence
// the pcall on the bare callback and select(2, ...) for the message. A missing argument is
// reported as nil.
TEST(Encoding, RaisesBadArgumentsFromTheCallback) {
    World world(kEncodingBootstrap);
    expect_cases(world, {
        {"select(2, pcall(__host_encoding_encode_hex, {}))",
         "bad argument #1: error converting Lua table to string (expected string or number)"},
        {"select(2, pcall(__host_encoding_encode_hex))",
         "bad argument #1: error converting Lua nil to string (expected string or number)"},
        {"select(2, pcall(__host_encoding_compress, 'x', 'fast', 0))",
         "bad argument #2: error converting Lua string to i64 (expected number or string coercible to number)"},
        {"call('encode_hex', 'a\\0b')", "610062"},
    });
}

}  // namespace
}  // namespace skv::lua
