#pragma once
// The compact binary encoding in which the game-data cache keeps a game
// catalog: fields back to back in declaration order, variable-length
// integers (a value up to 250 is its own byte; 251, 252 and 253 introduce a
// 2-, 4- or 8-byte little-endian value), zigzag-mapped signed integers,
// little-endian floats, length-prefixed UTF-8 strings and count-prefixed
// containers. Decoding is all or nothing and never trusts a count or length
// further than the bytes that are there.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "skv/casc/game_catalog.h"
#include "skv/core/result.h"

namespace skv {

// Why a stored catalog did not decode, and the byte offset (from the start
// of the bytes given to the reader) where decoding stood.
struct CatalogDecodeError {
    enum class Kind { Truncated, BadIntegerTag, ValueTooLarge, BadBool, BadOptionalTag, BadUtf8 };

    Kind kind = Kind::Truncated;
    std::size_t offset = 0;

    std::string text() const;
    // "at byte {offset}: {what}", for messages that name the file themselves.
    std::string detail() const;
    bool operator==(const CatalogDecodeError&) const = default;
};

// Appends encoded values to `bytes`; every integer takes its shortest form.
class CatalogWriter {
public:
    std::vector<std::uint8_t> bytes;

    void write_u8(std::uint8_t value) { bytes.push_back(value); }
    void write_varint(std::uint64_t value);
    void write_zigzag(std::int64_t value);
    void write_f32(float value);
    void write_string(std::string_view text);
};

// Reads encoded values from a byte range, starting at `position`. The range
// is the decode's whole byte budget: a length or count is checked against
// what remains of it. The first failure is kept and every later read fails.
class CatalogReader {
public:
    explicit CatalogReader(std::span<const std::uint8_t> bytes, std::size_t position = 0)
        : bytes_(bytes), position_(position) {}

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }
    bool failed() const { return failed_; }
    const CatalogDecodeError& error() const { return error_; }

    bool read_u8(std::uint8_t& value);
    bool read_bool(bool& value);
    // The tag byte of an optional value: false for none, true for some.
    bool read_option_tag(bool& present);
    // A variable-length integer no larger than `limit`.
    bool read_varint(std::uint64_t& value, std::uint64_t limit = UINT64_MAX);
    // A zigzag integer that lies in [minimum, maximum].
    bool read_zigzag(std::int64_t& value, std::int64_t minimum = INT64_MIN, std::int64_t maximum = INT64_MAX);
    bool read_f32(float& value);
    bool read_string(std::string& text);
    // A container's element count; fails when it cannot be a count in memory.
    bool read_count(std::size_t& count);

    bool fail(CatalogDecodeError::Kind kind);

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool failed_ = false;
    CatalogDecodeError error_;
};

// Writes one catalog value (the catalog, a record of it, or any of its
// field types) by the encoding's rules.
template <class T>
void encode_catalog_value(CatalogWriter& writer, const T& value);

// Reads one catalog value into `value`; false once the reader has failed.
template <class T>
bool decode_catalog_value(CatalogReader& reader, T& value);

// The records of the game-data cache files share this encoding: the cache
// key, the API documentation load and the cached install files are
// instantiated beside the catalog's own records (game_data_cache.h).

// The stored form of a whole catalog.
std::vector<std::uint8_t> serialize_db2_game_catalog(const Db2GameCatalog& catalog);

// Reads the 60 fields of a catalog from where the reader stands and nothing
// else: the bytes after it may hold other data. On success the reader stands
// just after the catalog.
Result<Db2GameCatalog, CatalogDecodeError> deserialize_db2_game_catalog(CatalogReader& reader);

}  // namespace skv
