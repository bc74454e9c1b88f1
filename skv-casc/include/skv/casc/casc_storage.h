#pragma once
// The read-only view of one installed client's local CASC storage: the
// newest .idx file of every bucket, the encoding table and the enUS records
// of the root manifest, all read once at open. Reads by game path, by
// FileDataID and by content key each open, read and close one data.NNN
// archive, so one storage serves any number of threads without a lock.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/casc/bytes.h"
#include "skv/casc/casc_error.h"
#include "skv/core/result.h"

namespace skv {

// One located data block: the first 9 bytes of its encoding key and where
// the block lies.
struct IndexEntry {
    std::array<std::uint8_t, 9> key{};
    std::uint16_t archive = 0;  // NNN of data.NNN, 10 bits
    std::uint32_t offset = 0;   // 30 bits
    std::uint32_t size = 0;     // including the 30-byte block header
};

struct EncodingTable {
    std::uint8_t content_key_size = 0;
    std::uint8_t encoding_key_size = 0;
    std::size_t page_size = 0;
    // The first content key of every page, content_key_size bytes each.
    Bytes first_keys;
    // All content-key pages, page after page.
    Bytes pages;

    std::size_t page_count() const { return content_key_size == 0 ? 0 : first_keys.size() / content_key_size; }
};

struct RootFile {
    std::uint32_t file_data_id = 0;
    Key16 content_key{};
};

struct RootName {
    std::uint64_t name_hash = 0;
    std::uint32_t file_data_id = 0;
};

struct RootManifest {
    std::vector<RootFile> files;  // ascending FileDataID, unique
    std::vector<RootName> names;  // ascending hash, unique
};

struct CascStorage {
    std::filesystem::path data_dir;     // Data/data: the .idx files and the archives
    std::vector<IndexEntry> index;      // ascending key, unique
    EncodingTable encoding;
    RootManifest root;
    std::optional<std::string> build_name;
};

// Opens the storage under an install's Data folder (its config and data
// subfolders) for the Build Key of the install's .build.info row. The install
// resolver owns the rest of the install record; this takes only what the
// storage needs.
Result<CascStorage, CascError> open_casc_storage(const std::filesystem::path& data_folder,
                                                 const std::optional<std::string>& build_key);

// The storage's reads. Paths match without regard to ASCII letter case, with
// '/' and '\' alike.
Result<Bytes, CascError> read_file_by_path(const CascStorage& storage, std::string_view path);
// Encrypted chunks whose size is known read as zeros here.
Result<Bytes, CascError> read_file_by_id(const CascStorage& storage, std::uint32_t file_data_id);
Result<Bytes, CascError> read_by_ckey(const CascStorage& storage, const Key16& content_key);

// The FileDataID that the root manifest names for the path, without reading
// any file data.
std::optional<std::uint32_t> has_file_path(const CascStorage& storage, std::string_view path);
std::optional<std::uint32_t> root_lookup_path(const RootManifest& root, std::string_view path);

// The root manifest's 64-bit name hash of a game path (upper-cased ASCII,
// '/' made '\').
std::uint64_t root_name_hash(std::string_view path);

// The content key of a FileDataID in the root manifest's enUS records.
std::optional<Key16> root_content_key(const RootManifest& root, std::uint32_t file_data_id);

// The internal steps of a read, exposed for the readers that need them.
Result<Bytes, CascError> read_data_block(const CascStorage& storage, ByteView encoding_key, bool zero_fill);
// The first encoding key of a content key, as a view into the table.
std::optional<ByteView> encoding_lookup(const EncodingTable& table, ByteView content_key);

// The parsers of the storage's own files.
Result<void, CascError> parse_index_file(ByteView file, std::vector<IndexEntry>& entries);
Result<EncodingTable, CascError> parse_encoding_file(ByteView file);
Result<RootManifest, CascError> parse_root_manifest(ByteView file);

}  // namespace skv
