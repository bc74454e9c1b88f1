#pragma once
// BLTE containers: the framing of every data block of the storage. A header,
// an optional chunk table, and chunks stored plain ('N'), zlib-compressed
// ('Z'), as a nested container ('F') or encrypted ('E'). Nothing is ever
// decrypted: an encrypted chunk becomes zeros (when the caller asks for that
// and its size is known) or an error naming its key.

#include <cstddef>
#include <cstdint>

#include "skv/casc/bytes.h"
#include "skv/casc/casc_error.h"
#include "skv/core/result.h"

namespace skv {

// No container decodes to more than this many bytes: the largest game file
// is far smaller, and a forged chunk table or zlib stream must not be able
// to demand unbounded memory.
inline constexpr std::size_t kMaxBlteOutputBytes = std::size_t(512) << 20;

// Containers nest through 'F' chunks at most this deep.
inline constexpr int kMaxBlteNesting = 4;

Result<Bytes, CascError> decode_blte(ByteView container, bool zero_fill);

// Decodes one chunk (mode byte and payload) and appends it to out.
// decompressed_size is the chunk table's figure, 0 when unknown.
Result<void, CascError> decode_blte_block(ByteView chunk, std::uint32_t decompressed_size, Bytes& out,
                                          bool zero_fill);

}  // namespace skv
