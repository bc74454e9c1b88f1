/*
 * Converts byte strings to and from base64, hex and compressed form, and offers these conversions
 * to Lua along with CBOR and JSON. Plain C++ functions do the first group of conversions, and the
 * host function bodies wrap them: they read the arguments, convert, and answer with two values,
 * true and the result or false and a message. An argument that cannot be read leaves through
 * SKV_TRY as an error instead. No state is kept between calls, but libsodium is initialised before
 * the functions are registered.
 */
#include "skv/lua/vm/encoding.h"

#include <lua5.1/lua.hpp>
#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <array>

#include "skv/lua/vm/cbor.h"
#include "skv/lua/vm/host_args.h"
#include "skv/lua/vm/host_function.h"
#include "skv/lua/vm/lua_json.h"

namespace skv::lua {

namespace {

// Compression and decompression move their data through one buffer of this size.
constexpr std::size_t kStreamBufferSize = 32 * 1024;

// Encoding asks for the padded code, decoding for the unpadded one, as decode_base64 strips the
// padding itself.
int base64_variant_code(Base64Variant variant, bool padded) {
    if (variant == Base64Variant::UrlSafe) {
        return padded ? sodium_base64_VARIANT_URLSAFE : sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    }
    return padded ? sodium_base64_VARIANT_ORIGINAL : sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// zlib picks the wrapper from this number: a negative value means raw deflate without header or
// checksum, the plain value a zlib wrapper, and 16 more a gzip wrapper. Both directions use it, so
// data must be unpacked with the method that packed it.
int window_bits(CompressionMethod method) {
    switch (method) {
        case CompressionMethod::Deflate: return -MAX_WBITS;
        case CompressionMethod::Zlib: return MAX_WBITS;
        case CompressionMethod::Gzip: return MAX_WBITS + 16;
    }
    return MAX_WBITS;
}

std::string zlib_message(const z_stream& stream, int status) {
    // zlib leaves msg null for many failures, so the status code has to supply the text.
    if (stream.msg) return stream.msg;
    switch (status) {
        case Z_NEED_DICT: return "the stream needs a preset dictionary";
        case Z_MEM_ERROR: return "out of memory";
        case Z_STREAM_ERROR: return "invalid stream state";
        case Z_DATA_ERROR: return "invalid compressed data";
        default: return "error code " + std::to_string(status);
    }
}

}  // namespace

std::string encode_base64(std::string_view bytes, Base64Variant variant) {
    int code = base64_variant_code(variant, true);
    // The length macro counts the terminating zero that sodium_bin2base64 writes, so the buffer is
    // one byte longer than the text.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), code), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      code);
    out.pop_back();  // the terminating zero
    return out;
}

std::optional<std::string> decode_base64(std::string_view text, Base64Variant variant) {
    // The run of "=" is checked here, and the rest decoded without padding,
    // so that complete, shortened and missing padding all read.
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '=') --end;
    std::size_t padding = text.size() - end;
    std::size_t remainder = end % 4;
    // One character beyond a group of four carries 6 bits, too few for a byte, so no valid text
    // has this length.
    if (remainder == 1) return std::nullopt;
    std::size_t needed = remainder == 0 ? 0 : 4 - remainder;
    // "QQ=" has two characters and one "=", where up to two are allowed, so it reads. "QUI==" has
    // three characters and room for one "=", so it is refused, as is a text made of "=" alone.
    if (padding > needed) return std::nullopt;
    // An upper bound, cut to the real length afterwards: 7 characters reserve 1 * 3 + 3 = 6 bytes
    // and decode to 5.
    std::string out(end / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    // With no set of characters to ignore and no end pointer, libsodium fails unless it consumes
    // the whole text, so spaces, line breaks or an "=" in the middle give nullopt.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), end, nullptr,
                          &length, nullptr, base64_variant_code(variant, false)) != 0) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::string encode_hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // A plain char may be signed; without this cast, bytes from 0x80 up could give a negative
        // index into kDigits.
        auto byte = static_cast<unsigned char>(c);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0xF]);
    }
    return out;
}

// Accepts both letter cases. An odd length or a single bad digit refuses the whole text, while
// empty text gives an empty string.
std::optional<std::string> decode_hex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = hex_digit(text[i]);
        int low = hex_digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // For "4a" the digits are 4 and 10, and 4 << 4 | 10 is 0x4A.
        out.push_back(static_cast<char>(high << 4 | low));
    }
    return out;
}

Result<std::string, std::string> compress_bytes(std::string_view source, CompressionMethod method,
                                                std::int64_t level) {
    // Level 1 selects zlib's fastest setting and 2 its smallest output; other numbers, negative
    // ones included, get 6, zlib's usual balance.
    int deflate_level = level == 1 ? 1 : level == 2 ? 9 : 6;
    z_stream stream{};
    int status = deflateInit2(&stream, deflate_level, Z_DEFLATED, window_bits(method), 8, Z_DEFAULT_STRATEGY);
    if (status != Z_OK) return unexpected("CompressString failed: " + zlib_message(stream, status));
    std::string out;
    std::array<unsigned char, kStreamBufferSize> buffer;
    const auto* next = reinterpret_cast<const unsigned char*>(source.data());
    std::size_t left = source.size();
    std::string failure;
    for (;;) {
        // zlib counts input in 32 bits; a longer source is fed in pieces.
        if (stream.avail_in == 0 && left > 0) {
            // Pieces are at most 1 GiB, so a source of 2.5 GiB goes in as 1, 1 and 0.5 GiB.
            auto piece = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
            stream.next_in = const_cast<unsigned char*>(next);
            stream.avail_in = piece;
            next += piece;
            left -= piece;
        }
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        // Z_FINISH may be given only once the last piece has been handed over, as zlib accepts no
        // new input after it. It is then repeated, with the buffer emptied each time, until zlib
        // reports the stream's end. An empty source starts with Z_FINISH and still yields a
        // complete stream.
        status = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        if (status == Z_STREAM_END) break;
        // Z_BUF_ERROR only says that this call could make no progress, and zlib lets the caller go
        // on with fresh input or output space.
        if (status != Z_OK && status != Z_BUF_ERROR) {
            failure = "CompressString failed: " + zlib_message(stream, status);
            break;
        }
    }
    // Both ways out of the loop come through here, which frees the state that deflateInit2
    // allocated.
    deflateEnd(&stream);
    if (!failure.empty()) return unexpected(std::move(failure));
    return out;
}

// Unpacks one stream into memory and fails when the result would exceed limit bytes. Partial
// output is discarded on failure.
Result<std::string, std::string> decompress_bytes(std::string_view source, CompressionMethod method,
                                                  std::size_t limit) {
    z_stream stream{};
    int status = inflateInit2(&stream, window_bits(method));
    if (status != Z_OK) return unexpected("DecompressString failed: " + zlib_message(stream, status));
    std::string out;
    std::array<unsigned char, kStreamBufferSize> buffer;
    const auto* next = reinterpret_cast<const unsigned char*>(source.data());
    std::size_t left = source.size();
    std::string failure;
    for (;;) {
        if (stream.avail_in == 0 && left > 0) {
            auto piece = static_cast<uInt>(std::min<std::size_t>(left, buffer.size()));
            stream.next_in = const_cast<unsigned char*>(next);
            stream.avail_in = piece;
            next += piece;
            left -= piece;
        }
        // Never ask for more than one byte past the limit: a small bomb is
        // stopped as soon as it shows it is too large.
        std::size_t room = limit + 1 - out.size();
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(std::min(buffer.size(), room));
        status = inflate(&stream, Z_NO_FLUSH);
        // The space offered less the space left is what this call wrote; the offer may be smaller
        // than the buffer, so buffer.size() alone would count too much.
        out.append(reinterpret_cast<const char*>(buffer.data()),
                   std::min(buffer.size(), room) - stream.avail_out);
        // Tested before the limit, so a stream can end with out one byte too long; the size check
        // after the loop catches that case. Input after the stream's end is not read.
        if (status == Z_STREAM_END) break;
        if (out.size() > limit) break;
        // Output space was offered and the input is used up, so the lack of progress can only mean
        // that the stream is cut short. An empty source ends here too. With input still left, the
        // loop goes on and refills.
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && left == 0) {
            // zlib has no message of its own when the input simply stops.
            failure = "DecompressString failed: the compressed data ends before the end of its stream";
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            failure = "DecompressString failed: " + zlib_message(stream, status);
            break;
        }
    }
    inflateEnd(&stream);
    if (!failure.empty()) return unexpected(std::move(failure));
    if (out.size() > limit) {
        return unexpected("DecompressString: the output is larger than " + std::to_string(limit) + " bytes");
    }
    return out;
}

namespace {

// A text argument: any bytes of a Lua string, or a number's text.
Result<std::string_view, std::string> bytes_arg(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        // Lua's own name for a missing argument is "no value"; it is reported as nil instead.
        const char* name = type == LUA_TNONE ? "nil" : lua_typename(L, type);
        return unexpected("bad argument #" + std::to_string(index) + ": error converting Lua " + name +
                          " to string (expected string or number)");
    }
    std::size_t length = 0;
    // A number is turned into a string in its stack slot. The view points into memory that Lua
    // owns, so the argument must stay on the stack while the view is in use.
    const char* text = lua_tolstring(L, index, &length);
    return std::string_view(text, length);
}

int answer_failure(lua_State* L, const std::string& message) {
    lua_pushboolean(L, 0);
    lua_pushlstring(L, message.data(), message.size());
    return 2;
}

int answer_text(lua_State* L, std::string_view text) {
    lua_pushboolean(L, 1);
    lua_pushlstring(L, text.data(), text.size());
    return 2;
}

// Text that does not decode is not treated as a failure: the script gets true and nil, with no
// message.
int answer_optional_text(lua_State* L, const std::optional<std::string>& text) {
    if (text) return answer_text(L, *text);
    lua_pushboolean(L, 1);
    lua_pushnil(L);
    return 2;
}

template <class T>
int answer(lua_State* L, const Result<T, std::string>& result) {
    if (!result) return answer_failure(L, result.error());
    return answer_text(L, *result);
}

Result<Base64Variant, std::string> variant_arg(lua_State* L, int index) {
    std::int64_t variant = SKV_TRY(integer_arg<std::int64_t>(L, index));
    // Numbers other than 1 mean the standard alphabet, so an unknown variant is not an error.
    return variant == 1 ? Base64Variant::UrlSafe : Base64Variant::Standard;
}

// An error means that the argument could not be read as an integer; an empty optional means that
// the integer names no method. The integer itself goes out through number, so that the caller can
// quote it.
Result<std::optional<CompressionMethod>, std::string> method_arg(lua_State* L, int index, std::int64_t& number) {
    number = SKV_TRY(integer_arg<std::int64_t>(L, index));
    switch (number) {
        case 0: return std::optional(CompressionMethod::Deflate);
        case 1: return std::optional(CompressionMethod::Zlib);
        case 2: return std::optional(CompressionMethod::Gzip);
        default: return std::optional<CompressionMethod>();
    }
}

std::string invalid_method(std::int64_t method) { return "invalid compression method " + std::to_string(method); }

HostResult encode_base64_body(lua_State* L) {
    std::string_view source = SKV_TRY(bytes_arg(L, 1));
    Base64Variant variant = SKV_TRY(variant_arg(L, 2));
    return answer_text(L, encode_base64(source, variant));
}

HostResult decode_base64_body(lua_State* L) {
    std::string_view source = SKV_TRY(bytes_arg(L, 1));
    Base64Variant variant = SKV_TRY(variant_arg(L, 2));
    return answer_optional_text(L, decode_base64(source, variant));
}

HostResult encode_hex_body(lua_State* L) {
    std::string_view source = SKV_TRY(bytes_arg(L, 1));
    return answer_text(L, encode_hex(source));
}

HostResult decode_hex_body(lua_State* L) {
    std::string_view source = SKV_TRY(bytes_arg(L, 1));
    return answer_optional_text(L, decode_hex(source));
}

HostResult compress_body(lua_State* L) {
    std::string_view source = SKV_TRY(bytes_arg(L, 1));
    std::int64_t number = 0;
    std::optional<CompressionMethod> method = SKV_TRY(method_arg(L, 2, number));
    // Read before the method is judged, so a bad level argument is reported ahead of an unknown
    // method.
    std::int64_t level = SKV_TRY(integer_arg<std::int64_t>(L, 3));
    if (!method) return answer_failure(L, invalid_method(number));
    return answer(L, compress_bytes(source, *method, level));
}

HostResult decompress_body(lua_State* L) {
    std::string_view source = SKV_TRY(bytes_arg(L, 1));
    std::int64_t number = 0;
    std::optional<CompressionMethod> method = SKV_TRY(method_arg(L, 2, number));
    if (!method) return answer_failure(L, invalid_method(number));
    // No limit is passed, so the default argument of decompress_bytes sets the largest output a
    // script can get.
    return answer(L, decompress_bytes(source, *method));
}

HostResult serialize_cbor_body(lua_State* L) {
    // Fixes the stack at two slots: a missing argument becomes nil, which reads as false for the
    // flag, and extra ones are dropped.
    lua_settop(L, 2);
    return answer(L, serialize_cbor(L, 1, lua_toboolean(L, 2) != 0));
}

HostResult deserialize_cbor_body(lua_State* L) {
    std::string_view source = SKV_TRY(bytes_arg(L, 1));
    // Pushed before the value is read, so that the value lands above it and the two are already in
    // the order they are returned.
    lua_pushboolean(L, 1);
    auto read = deserialize_cbor(L, source);
    if (!read) {
        lua_pop(L, 1);
        return answer_failure(L, read.error());
    }
    return 2;
}

HostResult serialize_json_body(lua_State* L) {
    lua_settop(L, 2);
    return answer(L, serialize_json(L, 1, lua_toboolean(L, 2) != 0));
}

HostResult deserialize_json_body(lua_State* L) {
    std::string_view source = SKV_TRY(bytes_arg(L, 1));
    // As with CBOR, true has to lie below the value.
    lua_pushboolean(L, 1);
    auto read = deserialize_json(L, source);
    if (!read) {
        lua_pop(L, 1);
        return answer_failure(L, read.error());
    }
    return 2;
}

}  // namespace

// Needs to run once per Lua state, before scripts use the functions. Both checks come first, so a
// failure leaves none of them registered.
Result<void, std::string> register_encoding_functions(lua_State* L) {
    // A repeated sodium_init returns 1, which is not a failure, so registering for several states
    // works.
    if (sodium_init() < 0) return unexpected(std::string("libsodium could not be initialised"));
    if (!lua_checkstack(L, 4)) return unexpected(std::string("the Lua stack is full"));
    register_host_function(L, "__host_encoding_encode_base64", encode_base64_body);
    register_host_function(L, "__host_encoding_decode_base64", decode_base64_body);
    register_host_function(L, "__host_encoding_encode_hex", encode_hex_body);
    register_host_function(L, "__host_encoding_decode_hex", decode_hex_body);
    register_host_function(L, "__host_encoding_compress", compress_body);
    register_host_function(L, "__host_encoding_decompress", decompress_body);
    register_host_function(L, "__host_encoding_serialize_cbor", serialize_cbor_body);
    register_host_function(L, "__host_encoding_deserialize_cbor", deserialize_cbor_body);
    register_host_function(L, "__host_encoding_serialize_json", serialize_json_body);
    register_host_function(L, "__host_encoding_deserialize_json", deserialize_json_body);
    return {};
}

}  // namespace skv::lua
