#pragma once
// Small self-contained routines that the storage, texture, DB2 and API
// documentation readers lean on: the root manifest's path hash, the DXT and
// palette pixel decoders, bounded little-endian reads, and the text parsers
// used when the storage is opened.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/casc/bytes.h"
#include "skv/casc/casc_error.h"
#include "skv/core/result.h"

namespace skv {

// Bob Jenkins' lookup3 hashlittle2. Returns (primary, secondary): the final
// third and second state words.
std::pair<std::uint32_t, std::uint32_t> jenkins_hashlittle2(std::string_view bytes, std::uint32_t primary_seed,
                                                            std::uint32_t secondary_seed);

enum class DxtFormat { Dxt1, Dxt3, Dxt5 };

// "Dxt1", "Dxt3" or "Dxt5": the word used in error texts.
std::string_view dxt_format_text(DxtFormat format);

// Decodes S3TC blocks into width x height RGBA pixels, rows from the top.
// With dxt1_alpha false every Dxt1 pixel is opaque.
Result<Bytes, CascError> decode_dxt_blocks(ByteView data, std::uint32_t width, std::uint32_t height,
                                           DxtFormat format, bool dxt1_alpha);

// The 16 RGBA pixels of one 8-byte colour block, row-major.
std::array<std::uint8_t, 64> decode_dxt_color_block(const std::uint8_t* block, bool three_colour_allowed);

// Palette indices (one byte per pixel) followed by an alpha plane of the
// given depth (0, 1, 4 or 8 bits). The palette holds 256 entries of B, G, R
// and one unused byte.
Result<Bytes, CascError> decode_palettized_pixels(ByteView palette, ByteView data, std::size_t pixel_count,
                                                  std::uint32_t alpha_depth);

// Bounded little-endian reads; past the end they fail with the DB2 error
// "truncated at {offset}".
Result<std::uint16_t, CascError> read_u16_le_at(ByteView bytes, std::size_t offset);
Result<std::uint32_t, CascError> read_u32_le_at(ByteView bytes, std::size_t offset);

// The fixed errors of the DB2 reader.
CascError truncated_pallet_data();
CascError truncated_common_data();
CascError sparse_record_out_of_range();
CascError record_out_of_range();

// 32 hexadecimal digits (either case, blanks around them allowed) as 16
// bytes, the first pair giving the first byte.
std::optional<Key16> parse_hex_key16(std::string_view text);

// The values of the first line "<key> = v1 v2 ..." of a build configuration,
// as pieces of the text. A line whose key merely starts with the same
// letters (encoding-size for encoding) does not match.
Result<std::vector<std::string_view>, CascError> build_config_values(std::string_view text, std::string_view key);

// The double-quoted text after the first occurrence of the marker ("Name =",
// "Type ="), with no escape handling.
std::optional<std::string> quoted_value_after(std::string_view line, std::string_view marker);

// The double-quoted text at the start of the text, after blanks.
std::optional<std::string> quoted_value(std::string_view text);

// The stub value of an enumeration-typed field: the decimal number, or "{}"
// for an enumeration without values.
std::string enum_default_text(std::optional<std::int64_t> value);

}  // namespace skv
