// C_EncodingUtil's Base64, hexadecimal and deflate-family readers. Bytes
// compressed and inflated again must come back unchanged.

#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "skv/lua/vm/encoding.h"

namespace {

// Small enough that an input inflating to the limit stays quick.
constexpr std::size_t kInflateLimit = std::size_t{4} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skv::lua;
    const std::string_view text = skv::fuzz::as_text(data, size);
    (void)decode_base64(text, Base64Variant::Standard);
    (void)decode_base64(text, Base64Variant::UrlSafe);
    (void)decode_hex(text);
    for (CompressionMethod method : {CompressionMethod::Deflate, CompressionMethod::Zlib, CompressionMethod::Gzip}) {
        (void)decompress_bytes(text, method, kInflateLimit);
        auto packed = compress_bytes(text, method, size % 3);
        if (!packed) continue;
        auto unpacked = decompress_bytes(*packed, method, kInflateLimit);
        if (!unpacked || *unpacked != text) std::abort();
    }
    return 0;
}
