#include "skv/casc/blte.h"

#include "byte_order.h"
#include <zlib.h>

#include <algorithm>
#include <array>
#include <string>

namespace skv {

namespace {

using byte_order::be32;

constexpr std::size_t kInflateBufferBytes = 32 * 1024;

// Deflate never expands more than about 1,032 to 1; a claimed decoded size
// beyond that is not believed when reserving.
constexpr std::uint64_t kMaxInflateRatio = 1032;

std::string zlib_error_text(const z_stream& stream, int code) {
    if (stream.msg != nullptr) return stream.msg;
    if (code == Z_BUF_ERROR) return "unexpected end of stream";
    return zError(code);
}

Result<void, CascError> inflate_chunk(ByteView payload, std::uint32_t decompressed_size, Bytes& out) {
    const std::uint64_t plausible = std::min<std::uint64_t>(decompressed_size, payload.size() * kMaxInflateRatio);
    if (out.size() + plausible <= kMaxBlteOutputBytes) out.reserve(out.size() + static_cast<std::size_t>(plausible));
    z_stream stream{};
    int code = inflateInit(&stream);
    if (code != Z_OK) return unexpected(CascError::zlib(zlib_error_text(stream, code)));
    stream.next_in = const_cast<Bytef*>(payload.data());
    stream.avail_in = static_cast<uInt>(payload.size());
    std::array<std::uint8_t, kInflateBufferBytes> buffer;
    while (true) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        code = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = buffer.size() - stream.avail_out;
        if (code != Z_OK && code != Z_STREAM_END) {
            std::string text = zlib_error_text(stream, code);
            inflateEnd(&stream);
            return unexpected(CascError::zlib(std::move(text)));
        }
        if (out.size() + produced > kMaxBlteOutputBytes) {
            inflateEnd(&stream);
            return unexpected(CascError::zlib("output exceeds the size limit of a container"));
        }
        out.insert(out.end(), buffer.data(), buffer.data() + produced);
        if (code == Z_STREAM_END) break;
        if (produced == 0 && stream.avail_in == 0) {
            inflateEnd(&stream);
            return unexpected(CascError::zlib("unexpected end of stream"));
        }
    }
    inflateEnd(&stream);
    return {};
}

// The encrypted chunk's key name, bytes reversed, in upper-case hex.
std::string encrypted_key_name(ByteView payload) {
    if (payload.empty() || payload[0] >= payload.size()) return "unknown";
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string name;
    for (std::size_t i = payload[0]; i >= 1; --i) {
        name.push_back(kDigits[payload[i] >> 4]);
        name.push_back(kDigits[payload[i] & 0xF]);
    }
    return name;
}

Result<Bytes, CascError> decode_container(ByteView container, bool zero_fill, int depth);

Result<void, CascError> decode_block(ByteView chunk, std::uint32_t decompressed_size, Bytes& out, bool zero_fill,
                                     int depth) {
    if (chunk.empty()) return unexpected(CascError::bad_container_header());
    const ByteView payload = chunk.subspan(1);
    switch (chunk[0]) {
        case 'N':
            if (out.size() + payload.size() > kMaxBlteOutputBytes)
                return unexpected(CascError::bad_container_header());
            out.insert(out.end(), payload.begin(), payload.end());
            return {};
        case 'Z':
            return inflate_chunk(payload, decompressed_size, out);
        case 'F': {
            if (depth >= kMaxBlteNesting) return unexpected(CascError::bad_container_header());
            Bytes nested = SKV_TRY(decode_container(payload, zero_fill, depth + 1));
            if (out.size() + nested.size() > kMaxBlteOutputBytes)
                return unexpected(CascError::bad_container_header());
            if (out.empty()) {
                out = std::move(nested);
            } else {
                out.insert(out.end(), nested.begin(), nested.end());
            }
            return {};
        }
        case 'E':
            if (zero_fill && decompressed_size != 0) {
                // The encrypted bytes decode to at most what they could inflate to; a larger claim would
                // have a few bytes of input allocate and zero-fill hundreds of megabytes.
                if (out.size() + decompressed_size > kMaxBlteOutputBytes ||
                    decompressed_size > payload.size() * kMaxInflateRatio)
                    return unexpected(CascError::bad_container_header());
                out.resize(out.size() + decompressed_size, 0);
                return {};
            }
            return unexpected(CascError::encrypted_block(encrypted_key_name(payload)));
        default:
            return unexpected(CascError::unsupported_block_mode(chunk[0]));
    }
}

Result<Bytes, CascError> decode_container(ByteView container, bool zero_fill, int depth) {
    if (container.size() <= 7 || container[0] != 'B' || container[1] != 'L' || container[2] != 'T' ||
        container[3] != 'E')
        return unexpected(CascError::bad_container_header());
    const std::uint32_t header_size = be32(container.data() + 4);
    Bytes out;
    if (header_size == 0) {
        if (container.size() == 8) return unexpected(CascError::bad_container_header());
        // A single chunk has no table to give its decoded size, so an
        // encrypted one can never be zero-filled.
        SKV_TRY(decode_block(container.subspan(8), 0, out, false, depth));
        return out;
    }
    if (container.size() < header_size || container.size() < 12) return unexpected(CascError::bad_container_header());
    const std::size_t count =
        std::size_t(container[9]) << 16 | std::size_t(container[10]) << 8 | std::size_t(container[11]);
    // The table is measured against the container, not the header size;
    // checking its whole length first bounds the loop below.
    if (count > (container.size() - 12) / 24) return unexpected(CascError::bad_container_header());

    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += be32(container.data() + 12 + i * 24 + 4);
    // The sum is only a claim of the file; it may reserve no more than the
    // output may ever hold.
    if (total > kMaxBlteOutputBytes) return unexpected(CascError::bad_container_header());
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(total, container.size() * kMaxInflateRatio)));

    std::size_t offset = header_size;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = container.data() + 12 + i * 24;
        const std::uint32_t compressed = be32(entry);
        const std::uint32_t decompressed = be32(entry + 4);
        if (compressed == 0 || offset > container.size() || container.size() - offset < compressed)
            return unexpected(CascError::bad_container_header());
        SKV_TRY(decode_block(container.subspan(offset, compressed), decompressed, out, zero_fill, depth));
        offset += compressed;
    }
    return out;
}

}  // namespace

Result<Bytes, CascError> decode_blte(ByteView container, bool zero_fill) {
    return decode_container(container, zero_fill, 0);
}

Result<void, CascError> decode_blte_block(ByteView chunk, std::uint32_t decompressed_size, Bytes& out,
                                          bool zero_fill) {
    return decode_block(chunk, decompressed_size, out, zero_fill, 0);
}

}  // namespace skv
