#pragma once
// C_EncodingUtil's native side: Base64, hexadecimal and deflate-family
// compression on byte strings, and the registration of the ten callbacks
// (these three families plus CBOR and JSON) as Lua globals.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "skv/core/result.h"

struct lua_State;

namespace skv::lua {

// The largest output DecompressString hands back (100 MiB).
inline constexpr std::size_t kDecompressedSizeLimit = 104'857'600;

enum class Base64Variant { Standard, UrlSafe };
enum class CompressionMethod { Deflate, Zlib, Gzip };

// Every 3 bytes become 4 characters, padded with "=", no line breaks.
std::string encode_base64(std::string_view bytes, Base64Variant variant);
// Nothing when the text is not Base64 of the variant; the trailing "=" may be
// complete, shortened or absent.
std::optional<std::string> decode_base64(std::string_view text, Base64Variant variant);

// Two lower-case digits per byte, the high half first.
std::string encode_hex(std::string_view bytes);
// Digits of either case in pairs; nothing for any other text.
std::optional<std::string> decode_hex(std::string_view text);

// Level 1 deflates fastest, 2 smallest, anything else at the default level.
// Errors are the whole message the addon sees.
Result<std::string, std::string> compress_bytes(std::string_view source, CompressionMethod method,
                                                std::int64_t level);
// Refuses an output larger than `limit` bytes without inflating the rest.
Result<std::string, std::string> decompress_bytes(std::string_view source, CompressionMethod method,
                                                  std::size_t limit = kDecompressedSizeLimit);

// Sets the ten __host_encoding_* globals. Each answers two values: true and
// the result, or false and the message for the caller's line.
Result<void, std::string> register_encoding_functions(lua_State* L);

}  // namespace skv::lua
