/*
 * Opens a local CASC storage and reads game files from it by path, FileDataID or content key. A
 * read narrows step by step: the path is hashed to a FileDataID, the root manifest gives its
 * content key, the encoding table turns that into an encoding key, and the index says which
 * archive and byte range hold the block that decode_blte unpacks. open_casc_storage builds these
 * tables in the reverse order, because the encoding file is found through the index and the root
 * manifest through the encoding table. The lookups are binary searches, so they rely on the
 * sorting done while loading. After that the readers take the storage as const and change nothing
 * in it.
 */
#include "skv/casc/casc_storage.h"
#include "skv/core/utf8_path.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

#include "byte_order.h"
#include "root_manifest_format.h"
#include "skv/casc/blte.h"
#include "skv/casc/casc_reader.h"
#include "skv/core/files.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

using byte_order::le32;
using byte_order::be32;
using byte_order::le64;

constexpr std::size_t kIndexHeaderBytes = 40;
// 9 key bytes, 5 bytes that pack archive and offset, and 4 bytes of size.
constexpr std::size_t kIndexEntryBytes = 18;
using root_manifest_format::kBlockHeaderBytes;
using root_manifest_format::kRootNoNameHashes;
// Root blocks with this content flag are left out of the manifest, as are blocks without the
// locale bit below.
constexpr std::uint32_t kRootSkipContent = 0x80;
constexpr std::uint32_t kLocaleEnUs = 0x2;

// Reads `size` bytes at `offset`, after checking that the file holds them,
// so that a size taken from an index never allocates more than is there.
Result<Bytes, CascError> read_file_range(const std::filesystem::path& path, std::uint64_t start, std::uint64_t size) {
    std::ifstream file;
    // Reads go straight into the block's buffer, not through the stream's.
    file.rdbuf()->pubsetbuf(nullptr, 0);
    // Cleared so that an error left by an earlier call is not reported for this open; if the
    // library sets none, ENOENT stands in.
    errno = 0;
    file.open(path, std::ios::binary);
    if (!file) return unexpected(casc_io_error(path, errno != 0 ? errno : ENOENT));
    std::error_code ec;
    const std::uint64_t file_size = std::filesystem::file_size(path, ec);
    if (ec) return unexpected(casc_io_error(path, ec));
    // start is tested first so that the subtraction cannot wrap on an offset beyond the end.
    if (start > file_size || file_size - start < size)
        return unexpected(CascError::io(utf8_of_path(path), "the file ends before the requested bytes"));
    Bytes bytes(static_cast<std::size_t>(size), 0);
    file.seekg(static_cast<std::streamoff>(start));
    if (size > 0) file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // Covers the seek as well: after a failed seek the read does nothing and the stream stays
    // failed.
    if (!file) return unexpected(casc_io_error(path, errno != 0 ? errno : EIO));
    return bytes;
}

// Build configurations and index files are read whole; the ones a client
// writes are far below the common bound.
Result<std::string, CascError> read_whole_casc_file(const std::filesystem::path& path) {
    auto bytes = read_file_at_most(path, kMaxWholeFileBytes);
    if (!bytes) return unexpected(casc_io_error(path, bytes.error().code));
    return std::move(*bytes);
}

// Borrows the bytes, so the string behind them must outlive the view.
ByteView byte_view(std::string_view bytes) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The Build Key names a file two folders deep under Data/config. Only a
// key of hexadecimal digits, long enough for both folder names, can do that
// without reaching outside the folder.
bool is_usable_build_key(std::string_view key) {
    return key.size() >= 4 && std::all_of(key.begin(), key.end(), is_hex);
}

// The best index file found so far for one bucket, with the version taken from its name.
struct IdxFile {
    std::uint32_t version = 0;
    std::filesystem::path path;
};

// An index file is named by two bucket characters and eight hexadecimal version digits:
// "0a0000001f.idx" is bucket "0a", version 31. Only the highest version of each bucket is kept,
// and names of another form are passed over. The map orders the buckets by name, which makes the
// load order in open_casc_storage independent of the directory's order.
Result<std::map<std::string, IdxFile>, CascError> newest_index_files(const std::filesystem::path& data_dir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(data_dir, ec);
    if (ec) return unexpected(casc_io_error(data_dir, ec));
    std::map<std::string, IdxFile> buckets;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return unexpected(casc_io_error(data_dir, ec));
        const std::filesystem::path& path = it->path();
        const std::string stem = utf8_of_path(path.stem());
        const std::string extension = utf8_of_path(path.extension());
        if (extension != ".idx" || stem.size() != 10) continue;
        if (!unicode::is_valid_utf8(stem)) continue;
        if (!std::all_of(stem.begin() + 2, stem.end(), is_hex)) continue;
        // Cannot throw or lose bits: the eight characters were checked to be hexadecimal digits,
        // which fit 32 bits.
        const std::uint32_t version = static_cast<std::uint32_t>(std::stoul(stem.substr(2), nullptr, 16));
        std::string bucket = stem.substr(0, 2);
        // Folded to lower case so that "0A" and "0a" compete as one bucket.
        for (char& c : bucket)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // try_emplace leaves an existing entry alone, so the version test below decides; on equal
        // versions the file met first stays.
        auto [slot, inserted] = buckets.try_emplace(bucket, IdxFile{version, path});
        if (!inserted && version > slot->second.version) slot->second = IdxFile{version, path};
    }
    return buckets;
}

// Compares bytes as unsigned values from the front. read_data_block searches with this order, so
// it must agree with the sort of the index in open_casc_storage.
bool key_less(ByteView a, ByteView b) { return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end()); }

// Needs names sorted by hash, as parse_root_manifest leaves them.
std::optional<std::uint32_t> binary_search_name(const std::vector<RootName>& names, std::uint64_t hash) {
    auto it = std::lower_bound(names.begin(), names.end(), hash,
                               [](const RootName& n, std::uint64_t h) { return n.name_hash < h; });
    if (it == names.end() || it->name_hash != hash) return std::nullopt;
    return it->file_data_id;
}

}  // namespace

// Appends to entries without clearing or sorting, so that several files can be gathered in one
// list; the caller must sort it before any lookup.
Result<void, CascError> parse_index_file(ByteView file, std::vector<IndexEntry>& entries) {
    if (file.size() < kIndexHeaderBytes) return unexpected(CascError::bad_container_header());
    const std::uint32_t entries_size = le32(file.data() + 32);
    // The stated size only ever shortens the range; zero or a size reaching past the end means the
    // whole file. With 100 bytes, a stated 36 gives two entries, and zero gives three with the
    // last 6 bytes ignored.
    std::size_t end = file.size();
    if (entries_size != 0 && kIndexHeaderBytes + std::uint64_t(entries_size) < file.size())
        end = kIndexHeaderBytes + entries_size;
    const std::size_t count = (end - kIndexHeaderBytes) / kIndexEntryBytes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = file.data() + kIndexHeaderBytes + i * kIndexEntryBytes;
        IndexEntry entry;
        std::copy(p, p + 9, entry.key.begin());
        if (std::all_of(entry.key.begin(), entry.key.end(), [](std::uint8_t b) { return b == 0; })) continue;
        // The five bytes from p[9] are one big-endian number: 10 bits of archive, then 30 bits of
        // offset. p[9] = 0x01 and word = 0x80000010 give archive 1 << 2 | 2 = 6 and offset 0x10.
        const std::uint32_t word = be32(p + 10);
        entry.archive = static_cast<std::uint16_t>(std::uint32_t(p[9]) << 2 | word >> 30);
        entry.offset = word & 0x3FFFFFFF;
        entry.size = le32(p + 14);
        entries.push_back(entry);
    }
    return {};
}

// The file is a 22-byte header, a block of spec_size bytes that is skipped, an index with one
// entry per page, and then the pages. The table gets its own copies, so the file's bytes may be
// freed afterwards.
Result<EncodingTable, CascError> parse_encoding_file(ByteView file) {
    if (file.size() < 22 || file[0] != 'E' || file[1] != 'N')
        return unexpected(CascError::bad_encoding_file("missing 'EN' magic"));
    EncodingTable table;
    table.content_key_size = file[3];
    table.encoding_key_size = file[4];
    // Stored big-endian in units of 1024 bytes, so the bytes 0x00 0x04 mean 4096.
    const std::uint64_t page_size = (std::uint64_t(file[5]) << 8 | file[6]) * 1024;
    const std::uint64_t count = be32(file.data() + 9);
    const std::uint64_t spec_size = be32(file.data() + 18);
    const std::uint64_t index_offset = 22 + spec_size;
    // Each index entry is the page's first content key and 16 further bytes, which are not kept.
    const std::uint64_t index_size = count * (table.content_key_size + 16);
    const std::uint64_t pages_offset = index_offset + index_size;
    const std::uint64_t pages_size = count * page_size;
    // The sums are done in 64 bits and cannot wrap: count is below 2^32 and a page below 2^26
    // bytes. The check must precede the reserve and the copies, which trust these sizes.
    if (table.content_key_size == 0 || table.encoding_key_size == 0 || page_size == 0 ||
        file.size() < pages_offset + pages_size)
        return unexpected(CascError::bad_encoding_file("header sizes exceed the file"));
    table.page_size = static_cast<std::size_t>(page_size);
    table.first_keys.reserve(static_cast<std::size_t>(count) * table.content_key_size);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = file.data() + index_offset + i * (table.content_key_size + 16);
        table.first_keys.insert(table.first_keys.end(), entry, entry + table.content_key_size);
    }
    table.pages.assign(file.begin() + pages_offset, file.begin() + pages_offset + pages_size);
    return table;
}

// First picks the one page that could hold the key, then walks its records in order. The returned
// view points into table.pages, so it is valid only while the table lives unchanged.
std::optional<ByteView> encoding_lookup(const EncodingTable& table, ByteView content_key) {
    const std::size_t ks = table.content_key_size;
    const std::size_t count = table.page_count();
    auto first_key = [&](std::size_t i) { return ByteView(table.first_keys).subspan(i * ks, ks); };
    // The last page whose first key is not greater than the content key.
    std::size_t lo = 0, hi = count;
    // lo ends as the number of pages whose first key is not greater than the wanted one. With
    // first keys 10, 20 and 30, looking for 25 ends at lo = 2, so the page at position 1 is
    // searched; lo = 0 means the key sorts before every page.
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (key_less(content_key, first_key(mid))) hi = mid; else lo = mid + 1;
    }
    if (lo == 0) return std::nullopt;
    const ByteView page = ByteView(table.pages).subspan((lo - 1) * table.page_size, table.page_size);
    const std::size_t es = table.encoding_key_size;
    std::size_t pos = 0;
    // A record is a key count, five bytes not read here, the content key, and then that many
    // encoding keys. A count of zero ends the page's records.
    while (pos + 6 + ks <= page.size()) {
        const std::size_t key_count = page[pos];
        if (key_count == 0) break;
        const ByteView ckey = page.subspan(pos + 6, ks);
        // The size test comes first because std::equal would otherwise read past a shorter content
        // key. Of several encoding keys, the first is returned.
        if (content_key.size() == ks && std::equal(ckey.begin(), ckey.end(), content_key.begin()) &&
            pos + 6 + ks + es <= page.size())
            return page.subspan(pos + 6 + ks, es);
        // With 16-byte keys and a count of 2 the step is 6 + 16 + 32 = 54 bytes.
        pos += 6 + ks + key_count * es;
    }
    return std::nullopt;
}

// Gathers the records of the wanted blocks into two lists, files by FileDataID and names by hash,
// then sorts both and removes duplicates. The lookups depend on that last step.
Result<RootManifest, CascError> parse_root_manifest(ByteView file) {
    if (file.size() < 4 || file[0] != 'T' || file[1] != 'S' || file[2] != 'F' || file[3] != 'M')
        return unexpected(
            CascError::bad_root_manifest("missing TSFM magic (pre-8.2 root manifests are not supported)"));
    if (file.size() < 8) return unexpected(CascError::bad_root_manifest("truncated header"));
    std::uint32_t version = 0;
    std::size_t pos = 12;
    // A value of 24 here marks the longer header, which carries a version and puts the first block
    // at byte 24. Otherwise the version stays 0 and the blocks start at byte 12.
    if (le32(file.data() + 4) == 24) {
        if (file.size() < 12) return unexpected(CascError::bad_root_manifest("truncated header"));
        version = le32(file.data() + 8);
        pos = 24;
    }
    if (file.size() < pos) return unexpected(CascError::bad_root_manifest("truncated header"));
    if (version > 2)
        return unexpected(CascError::bad_root_manifest(fmt::format("unsupported root manifest version {}", version)));

    const std::size_t block_header = version == 2 ? 17 : 12;
    RootManifest root;
    // Every record takes at least 20 bytes, so the file's size bounds both
    // lists; one reserve here, since reserving exactly per block would copy
    // the lists again for every block.
    const std::size_t most_records = (file.size() - pos) / 20;
    root.files.reserve(most_records);
    // Ends quietly when too few bytes remain for another block header, so a short remainder is
    // ignored. pos is compared with the size first to keep the subtraction from wrapping.
    while (pos <= file.size() && file.size() - pos >= 12 && file.size() - pos >= block_header) {
        const std::uint8_t* h = file.data() + pos;
        const std::uint32_t count = le32(h);
        std::uint32_t content_flags, locale_flags;
        // Version 2 puts the locale first and spreads the content flags over two words, which are
        // combined; the last byte of its 17-byte header is not read.
        if (version == 2) {
            locale_flags = le32(h + 4);
            content_flags = le32(h + 8) | le32(h + 12);
        } else {
            content_flags = le32(h + 4);
            locale_flags = le32(h + 8);
        }
        pos += block_header;
        const bool has_names = (content_flags & kRootNoNameHashes) == 0;
        // A record takes 4 bytes of delta and 16 of content key, plus 8 of name hash when the
        // block has names. These are three arrays one after the other, not interleaved records.
        const std::uint64_t body = std::uint64_t(count) * (has_names ? 28 : 20);
        if (body > file.size() - pos)
            return unexpected(CascError::bad_root_manifest(
                fmt::format("block of {} records runs past the end of the file", count)));
        const std::uint8_t* deltas = file.data() + pos;
        const std::uint8_t* keys = deltas + std::size_t(count) * 4;
        const std::uint8_t* hashes = keys + std::size_t(count) * 16;
        // Advanced before the filter below, so that a skipped block is still stepped over.
        pos += static_cast<std::size_t>(body);
        if ((content_flags & kRootSkipContent) != 0 || (locale_flags & kLocaleEnUs) == 0) continue;

        // Each delta counts the ids left out since the previous one, hence the start at -1 and the
        // added 1: deltas 5, 0, 2 give ids 5, 6, 9. The sum is kept in 64 bits so that leaving the
        // 32-bit range is noticed.
        std::int64_t id = -1;
        for (std::uint32_t i = 0; i < count; ++i) {
            id += std::int64_t(static_cast<std::int32_t>(le32(deltas + i * 4))) + 1;
            if (id < 0 || id > std::int64_t(UINT32_MAX))
                return unexpected(CascError::bad_root_manifest(fmt::format("negative FileDataID {}", id)));
            RootFile entry;
            entry.file_data_id = static_cast<std::uint32_t>(id);
            std::copy(keys + i * 16, keys + i * 16 + 16, entry.content_key.begin());
            root.files.push_back(entry);
            if (has_names) root.names.push_back({le64(hashes + i * 8), entry.file_data_id});
        }
    }
    // The stable sort keeps equal ids in file order and unique keeps the first, so the earliest
    // wanted block wins. The names below follow the same rule.
    std::stable_sort(root.files.begin(), root.files.end(),
                     [](const RootFile& a, const RootFile& b) { return a.file_data_id < b.file_data_id; });
    root.files.erase(std::unique(root.files.begin(), root.files.end(),
                                 [](const RootFile& a, const RootFile& b) { return a.file_data_id == b.file_data_id; }),
                     root.files.end());
    std::stable_sort(root.names.begin(), root.names.end(),
                     [](const RootName& a, const RootName& b) { return a.name_hash < b.name_hash; });
    root.names.erase(std::unique(root.names.begin(), root.names.end(),
                                 [](const RootName& a, const RootName& b) { return a.name_hash == b.name_hash; }),
                     root.names.end());
    return root;
}

// Hashes the path with backslashes and upper-case ASCII letters, so "world/maps/a.adt" and
// "World\Maps\A.ADT" give one hash. Other bytes stay as they are.
std::uint64_t root_name_hash(std::string_view path) {
    std::string normal(path);
    for (char& c : normal) {
        if (c == '/') c = '\\';
        else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    auto [primary, secondary] = jenkins_hashlittle2(normal, 0, 0);
    // Widened before the shift, or the primary half would be lost: halves 0x11223344 and
    // 0x55667788 give 0x1122334455667788.
    return std::uint64_t(primary) << 32 | secondary;
}

std::optional<std::uint32_t> root_lookup_path(const RootManifest& root, std::string_view path) {
    return binary_search_name(root.names, root_name_hash(path));
}

// Answers from the root manifest's names alone and reads no archive, so a found path can still
// fail to read.
std::optional<std::uint32_t> has_file_path(const CascStorage& storage, std::string_view path) {
    return root_lookup_path(storage.root, path);
}

std::optional<Key16> root_content_key(const RootManifest& root, std::uint32_t file_data_id) {
    auto it = std::lower_bound(root.files.begin(), root.files.end(), file_data_id,
                               [](const RootFile& f, std::uint32_t id) { return f.file_data_id < id; });
    if (it == root.files.end() || it->file_data_id != file_data_id) return std::nullopt;
    return it->content_key;
}

// Finds the block by the first 9 bytes of the encoding key, all that the index stores, and needs
// storage.index sorted and free of duplicates. zero_fill is handed on to decode_blte.
Result<Bytes, CascError> read_data_block(const CascStorage& storage, ByteView encoding_key, bool zero_fill) {
    if (encoding_key.size() < 9) return unexpected(CascError::bad_container_header());
    const ByteView wanted = encoding_key.first(9);
    auto it = std::lower_bound(storage.index.begin(), storage.index.end(), wanted,
                               [](const IndexEntry& e, ByteView k) { return key_less(e.key, k); });
    if (it == storage.index.end() || !std::equal(it->key.begin(), it->key.end(), wanted.begin()))
        return unexpected(CascError::encoding_key_not_indexed(hex_lower(encoding_key)));
    // The number is padded to at least three digits: archive 6 is "data.006".
    const std::filesystem::path archive = storage.data_dir / fmt::format("data.{:03}", it->archive);
    Bytes block = SKV_TRY(read_file_range(archive, it->offset, it->size));
    if (block.size() < kBlockHeaderBytes) return unexpected(CascError::bad_container_header());
    // The block's own header comes before the BLTE data and is cut off here; the check above keeps
    // subspan within the block.
    return decode_blte(ByteView(block).subspan(kBlockHeaderBytes), zero_fill);
}

Result<Bytes, CascError> read_by_ckey(const CascStorage& storage, const Key16& content_key) {
    std::optional<ByteView> ekey = encoding_lookup(storage.encoding, content_key);
    if (!ekey) return unexpected(CascError::content_key_not_in_encoding(hex_lower(content_key)));
    return read_data_block(storage, *ekey, false);
}

// Takes the same steps as read_by_ckey but passes true for zero_fill, where reads by path or
// content key pass false. Calling read_by_ckey from here would change that.
Result<Bytes, CascError> read_file_by_id(const CascStorage& storage, std::uint32_t file_data_id) {
    std::optional<Key16> ckey = root_content_key(storage.root, file_data_id);
    if (!ckey) return unexpected(CascError::file_data_id_not_in_root(file_data_id));
    std::optional<ByteView> ekey = encoding_lookup(storage.encoding, *ckey);
    if (!ekey) return unexpected(CascError::content_key_not_in_encoding(hex_lower(*ckey)));
    return read_data_block(storage, *ekey, true);
}

Result<Bytes, CascError> read_file_by_path(const CascStorage& storage, std::string_view path) {
    std::optional<std::uint32_t> id = root_lookup_path(storage.root, path);
    if (!id) return unexpected(CascError::path_not_in_root(std::string(path)));
    std::optional<Key16> ckey = root_content_key(storage.root, *id);
    if (!ckey) return unexpected(CascError::file_data_id_not_in_root(*id));
    return read_by_ckey(storage, *ckey);
}

// Loads in a fixed order: build configuration, index, encoding table, root manifest. Each stage
// needs the ones before it, and the first failure ends the opening with no partial storage
// returned.
Result<CascStorage, CascError> open_casc_storage(const std::filesystem::path& data_folder,
                                                 const std::optional<std::string>& build_key) {
    if (!build_key) return unexpected(CascError::build_config_entry_missing("Build Key"));
    const std::string& key = *build_key;
    // Must come before the key is used in a path; the substr calls below also need its first four
    // characters.
    if (!is_usable_build_key(key)) return unexpected(CascError::build_config_not_found(key));
    const std::filesystem::path config_path = data_folder / "config" / key.substr(0, 2) / key.substr(2, 2) / key;
    Result<std::string, CascError> config_bytes = read_whole_casc_file(config_path);
    // Whatever stopped the read, the caller is told only that the build configuration was not
    // found.
    if (!config_bytes || !unicode::is_valid_utf8(*config_bytes)) {
        return unexpected(CascError::build_config_not_found(key));
    }
    const std::string config = std::move(*config_bytes);

    CascStorage storage;
    storage.data_dir = data_folder / "data";
    std::map<std::string, IdxFile> buckets = SKV_TRY(newest_index_files(storage.data_dir));
    if (buckets.empty()) return unexpected(CascError::missing_casc_data(utf8_of_path(storage.data_dir)));
    // One reservation for all buckets; growing file by file would copy the
    // list once per bucket.
    std::uint64_t expected_entries = 0;
    // Only an estimate for the reservation, so a failing size query is passed over here; reading
    // the file below reports its own error.
    for (const auto& [bucket, idx] : buckets) {
        std::error_code ec;
        const std::uint64_t size = std::filesystem::file_size(idx.path, ec);
        if (!ec && size > kIndexHeaderBytes) expected_entries += (size - kIndexHeaderBytes) / kIndexEntryBytes;
    }
    storage.index.reserve(static_cast<std::size_t>(expected_entries));
    for (const auto& [bucket, idx] : buckets) {
        const std::string file = SKV_TRY(read_whole_casc_file(idx.path));
        SKV_TRY(parse_index_file(byte_view(file), storage.index));
    }
    // Of several entries with one key, the one collected last wins: the
    // later bucket, or the later place in one file.
    std::stable_sort(storage.index.begin(), storage.index.end(),
                     [](const IndexEntry& a, const IndexEntry& b) { return a.key < b.key; });
    std::size_t kept = 0;
    // Compacts the sorted list in place, a repeated key overwriting the slot kept for it. Entries
    // A1, A2, B1 become A2, B1 with kept = 2.
    for (std::size_t i = 0; i < storage.index.size(); ++i) {
        if (kept > 0 && storage.index[kept - 1].key == storage.index[i].key) {
            storage.index[kept - 1] = storage.index[i];
        } else {
            storage.index[kept++] = storage.index[i];
        }
    }
    storage.index.resize(kept);

    // The build name is optional: without it the storage still opens and build_name keeps its
    // default.
    if (auto name = build_config_values(config, "build-name"); name && !name->empty())
        storage.build_name = std::string(name->front());

    auto encoding = build_config_values(config, "encoding");
    std::optional<Key16> encoding_key;
    // The entry's second value is used, since that is the key the index can find. read_by_ckey
    // cannot serve here, as the encoding table it searches is not loaded yet.
    if (encoding && encoding->size() >= 2) encoding_key = parse_hex_key16((*encoding)[1]);
    if (!encoding_key) return unexpected(CascError::build_config_entry_missing("encoding"));
    Bytes encoding_file = SKV_TRY(read_data_block(storage, *encoding_key, false));
    storage.encoding = SKV_TRY(parse_encoding_file(encoding_file));
    // Frees the file's bytes before the root manifest is read, so the two are not held in memory
    // together.
    encoding_file = Bytes();

    auto root = build_config_values(config, "root");
    std::optional<Key16> root_key;
    if (root && !root->empty()) root_key = parse_hex_key16(root->front());
    if (!root_key) return unexpected(CascError::build_config_entry_missing("root"));
    // The root entry holds a content key, so this read works only once storage.encoding is filled.
    Bytes root_file = SKV_TRY(read_by_ckey(storage, *root_key));
    storage.root = SKV_TRY(parse_root_manifest(root_file));
    return storage;
}

}  // namespace skv
