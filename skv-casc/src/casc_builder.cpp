#include "skv/casc/casc_builder.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <tuple>

#include "root_manifest_format.h"
#include "skv/casc/casc_storage.h"
#include "skv/casc/md5.h"
#include "skv/core/client_target.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace {

using root_manifest_format::kBlockHeaderBytes;
using root_manifest_format::kRootNoNameHashes;
constexpr int kBucketCount = 16;

void put_be32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
}
void put_be16(Bytes& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}
void put_le32(Bytes& out, std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(std::uint8_t(v >> s));
}
void put_le64(Bytes& out, std::uint64_t v) {
    for (int s = 0; s < 64; s += 8) out.push_back(std::uint8_t(v >> s));
}
void put_bytes(Bytes& out, ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// One deflate state per thread, reset for every chunk: a fresh state per
// chunk costs a quarter of a megabyte of allocation each time.
class Deflater {
public:
    Deflater() { deflateInit(&stream_, Z_DEFAULT_COMPRESSION); }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    Bytes compress(ByteView bytes) {
        deflateReset(&stream_);
        Bytes out(deflateBound(&stream_, static_cast<uLong>(bytes.size())));
        stream_.next_in = const_cast<Bytef*>(bytes.data());
        stream_.avail_in = static_cast<uInt>(bytes.size());
        stream_.next_out = out.data();
        stream_.avail_out = static_cast<uInt>(out.size());
        deflate(&stream_, Z_FINISH);
        // The output only ever shrinks to what deflate wrote; erasing says so,
        // where a resize let GCC 12 picture it growing past any object's size.
        out.erase(out.end() - static_cast<std::ptrdiff_t>(stream_.avail_out), out.end());
        return out;
    }

private:
    z_stream stream_{};
};

Bytes zlib_compress(ByteView bytes) {
    thread_local Deflater deflater;
    return deflater.compress(bytes);
}

std::string key_hex(const Key16& key) { return hex_lower(key); }

Result<void, CascError> write_file(const std::filesystem::path& path, ByteView bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return unexpected(casc_folder_error(path.parent_path(), ec));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return unexpected(casc_io_error(path, errno));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return unexpected(casc_io_error(path, errno));
    return {};
}

Result<void, CascError> write_text(const std::filesystem::path& path, const std::string& text) {
    return write_file(path, ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The bucket of an encoding key, as the game's own storage spreads its keys
// over sixteen index files.
int bucket_of(const Key16& key) {
    std::uint8_t x = 0;
    for (int i = 0; i < 9; ++i) x ^= key[i];
    return (x & 0xF) ^ (x >> 4);
}

struct StoredBlock {
    Key16 encoding_key{};
    std::uint16_t archive = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// Appends blocks to data.NNN archives, starting a new archive when one
// would pass the size limit.
class ArchiveWriter {
public:
    ArchiveWriter(std::filesystem::path data_dir, std::uint64_t limit) : data_dir_(std::move(data_dir)), limit_(limit) {}

    Result<StoredBlock, CascError> store(ByteView container) {
        const Key16 ekey = md5(container);
        if (auto it = stored_.find(ekey); it != stored_.end()) return it->second;
        const std::uint64_t block_size = kBlockHeaderBytes + container.size();
        if (!out_.is_open() || (used_ > 0 && used_ + block_size > limit_)) SKV_TRY(next_archive());
        Bytes header;
        header.reserve(kBlockHeaderBytes);
        for (int i = 15; i >= 0; --i) header.push_back(ekey[i]);
        put_le32(header, static_cast<std::uint32_t>(block_size));
        header.resize(kBlockHeaderBytes, 0);
        out_.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
        out_.write(reinterpret_cast<const char*>(container.data()), static_cast<std::streamsize>(container.size()));
        if (!out_) return unexpected(casc_io_error(path_, errno));
        StoredBlock block{ekey, archive_, static_cast<std::uint32_t>(used_), static_cast<std::uint32_t>(block_size)};
        used_ += block_size;
        stored_.emplace(ekey, block);
        return block;
    }

    Result<void, CascError> finish() {
        if (out_.is_open()) {
            out_.close();
            if (!out_) return unexpected(casc_io_error(path_, errno));
        }
        return {};
    }

    std::vector<StoredBlock> blocks() const {
        std::vector<StoredBlock> all;
        for (const auto& [key, block] : stored_) all.push_back(block);
        return all;
    }

private:
    Result<void, CascError> next_archive() {
        SKV_TRY(finish());
        if (opened_) ++archive_;
        opened_ = true;
        used_ = 0;
        path_ = data_dir_ / fmt::format("data.{:03}", archive_);
        out_.open(path_, std::ios::binary | std::ios::trunc);
        if (!out_) return unexpected(casc_io_error(path_, errno));
        return {};
    }

    std::filesystem::path data_dir_;
    std::uint64_t limit_;
    std::ofstream out_;
    std::filesystem::path path_;
    std::uint16_t archive_ = 0;
    bool opened_ = false;
    std::uint64_t used_ = 0;
    std::map<Key16, StoredBlock> stored_;
};

Bytes index_file(int bucket, std::vector<StoredBlock> blocks) {
    std::sort(blocks.begin(), blocks.end(),
              [](const StoredBlock& a, const StoredBlock& b) { return a.encoding_key < b.encoding_key; });
    Bytes out;
    put_le32(out, 0x10);  // header hash size
    put_le32(out, 0);     // header hash
    out.push_back(7);     // version, two bytes
    out.push_back(0);
    out.push_back(std::uint8_t(bucket));
    out.push_back(0);   // extra bytes
    out.push_back(4);   // size field bytes
    out.push_back(5);   // location field bytes
    out.push_back(9);   // key bytes
    out.push_back(30);  // offset bits
    put_le64(out, 0x4000000000ull);
    out.resize(32, 0);
    put_le32(out, static_cast<std::uint32_t>(blocks.size() * 18));
    put_le32(out, 0);  // entries hash
    for (const StoredBlock& b : blocks) {
        out.insert(out.end(), b.encoding_key.begin(), b.encoding_key.begin() + 9);
        out.push_back(std::uint8_t(b.archive >> 2));
        put_be32(out, std::uint32_t(b.archive & 3) << 30 | b.offset);
        put_le32(out, b.size);
    }
    return out;
}

Bytes encoding_file(const std::map<Key16, std::pair<Key16, std::uint64_t>>& entries, std::uint16_t page_kib) {
    const std::size_t page_size = std::size_t(page_kib) * 1024;
    constexpr std::size_t kEntryBytes = 1 + 5 + 16 + 16;
    std::vector<Bytes> pages;
    for (const auto& [ckey, value] : entries) {
        if (pages.empty() || pages.back().size() + kEntryBytes > page_size) {
            pages.emplace_back();
            pages.back().reserve(page_size);
        }
        Bytes& page = pages.back();
        page.push_back(1);
        for (int s = 32; s >= 0; s -= 8) page.push_back(std::uint8_t(value.second >> s));
        put_bytes(page, ckey);
        put_bytes(page, value.first);
    }
    const std::string spec = "z";
    Bytes out = {'E', 'N', 1, 16, 16};
    put_be16(out, page_kib);
    put_be16(out, page_kib);
    put_be32(out, static_cast<std::uint32_t>(pages.size()));
    put_be32(out, 0);
    out.push_back(0);
    put_be32(out, static_cast<std::uint32_t>(spec.size() + 1));
    out.insert(out.end(), spec.begin(), spec.end());
    out.push_back(0);
    for (Bytes& page : pages) {
        page.resize(page_size, 0);
        out.insert(out.end(), page.begin() + 6, page.begin() + 22);  // first content key
        put_bytes(out, md5(page));
    }
    for (const Bytes& page : pages) put_bytes(out, page);
    return out;
}

Bytes root_manifest(const std::vector<CascBuildFile>& files, const std::map<std::uint32_t, Key16>& content_keys,
                    const CascBuildOptions& options) {
    // One block per (content flags, locale flags, named or not), FileDataIDs
    // ascending inside each.
    using Group = std::tuple<std::uint32_t, std::uint32_t, bool>;
    std::map<Group, std::vector<const CascBuildFile*>> groups;
    std::size_t named = 0;
    for (const CascBuildFile& f : files) {
        groups[{f.content_flags, f.locale_flags, f.path.has_value()}].push_back(&f);
        if (f.path) ++named;
    }
    Bytes out = {'T', 'S', 'F', 'M'};
    const bool v2 = !options.legacy_root_header && options.root_version == 2;
    if (options.legacy_root_header) {
        put_le32(out, static_cast<std::uint32_t>(files.size()));
        put_le32(out, static_cast<std::uint32_t>(named));
    } else {
        put_le32(out, 24);
        put_le32(out, options.root_version);
        put_le32(out, static_cast<std::uint32_t>(files.size()));
        put_le32(out, static_cast<std::uint32_t>(named));
        put_le32(out, 0);
    }
    for (auto& [group, members] : groups) {
        auto [content_flags, locale_flags, has_names] = group;
        std::sort(members.begin(), members.end(),
                  [](const CascBuildFile* a, const CascBuildFile* b) { return a->file_data_id < b->file_data_id; });
        const std::uint32_t flags = has_names ? content_flags : (content_flags | kRootNoNameHashes);
        put_le32(out, static_cast<std::uint32_t>(members.size()));
        if (v2) {
            put_le32(out, locale_flags);
            put_le32(out, flags);
            put_le32(out, 0);
            out.push_back(0);
        } else {
            put_le32(out, flags);
            put_le32(out, locale_flags);
        }
        std::int64_t previous = -1;
        for (const CascBuildFile* f : members) {
            put_le32(out, static_cast<std::uint32_t>(std::int64_t(f->file_data_id) - previous - 1));
            previous = f->file_data_id;
        }
        for (const CascBuildFile* f : members) put_bytes(out, content_keys.at(f->file_data_id));
        if (has_names)
            for (const CascBuildFile* f : members) put_le64(out, root_name_hash(*f->path));
    }
    return out;
}

}  // namespace

Bytes encrypted_chunk_payload(ByteView key_name) {
    Bytes payload;
    payload.push_back(std::uint8_t(key_name.size()));
    put_bytes(payload, key_name);
    put_le32(payload, 0);       // IV size and IV, never read
    payload.push_back('S');     // cipher
    payload.resize(payload.size() + 16, 0xAB);
    return payload;
}

Bytes encode_blte_chunks(const std::vector<BlteChunk>& chunks) {
    Bytes out = {'B', 'L', 'T', 'E'};
    put_be32(out, static_cast<std::uint32_t>(12 + 24 * chunks.size()));
    out.push_back(0x0F);
    out.push_back(std::uint8_t(chunks.size() >> 16));
    out.push_back(std::uint8_t(chunks.size() >> 8));
    out.push_back(std::uint8_t(chunks.size()));
    for (const BlteChunk& c : chunks) {
        Bytes chunk;
        chunk.push_back(std::uint8_t(c.mode));
        put_bytes(chunk, c.payload);
        put_be32(out, static_cast<std::uint32_t>(chunk.size()));
        put_be32(out, c.decompressed_size);
        put_bytes(out, md5(chunk));
    }
    for (const BlteChunk& c : chunks) {
        out.push_back(std::uint8_t(c.mode));
        put_bytes(out, c.payload);
    }
    return out;
}

Bytes encode_blte(ByteView bytes, BlteLayout layout, std::size_t chunk_size) {
    if (layout == BlteLayout::Single) {
        Bytes out = {'B', 'L', 'T', 'E', 0, 0, 0, 0, 'N'};
        put_bytes(out, bytes);
        return out;
    }
    if (layout == BlteLayout::Nested) {
        BlteChunk nested{'F', encode_blte(bytes, BlteLayout::Zlib, chunk_size),
                             static_cast<std::uint32_t>(bytes.size())};
        return encode_blte_chunks({nested});
    }
    std::vector<BlteChunk> chunks;
    std::size_t offset = 0;
    do {
        const ByteView piece = bytes.subspan(offset, std::min(chunk_size, bytes.size() - offset));
        const bool zlib = layout == BlteLayout::Zlib || (layout == BlteLayout::Mixed && chunks.size() % 2 == 1);
        BlteChunk chunk;
        chunk.mode = zlib ? 'Z' : 'N';
        chunk.payload = zlib ? zlib_compress(piece) : Bytes(piece.begin(), piece.end());
        chunk.decompressed_size = static_cast<std::uint32_t>(piece.size());
        chunks.push_back(std::move(chunk));
        offset += piece.size();
    } while (offset < bytes.size());
    return encode_blte_chunks(chunks);
}

Result<BuiltCascInstall, CascError> build_casc_install(const std::filesystem::path& install_root,
                                                       const std::vector<CascBuildFile>& files,
                                                       const CascBuildOptions& options) {
    BuiltCascInstall built;
    built.install_root = install_root;
    // The client folder is the one the game keeps for the product, so that
    // an install built for the PTR is found as the PTR client.
    const std::optional<ClientTarget> target = client_target_from_product(options.product);
    built.client_folder = install_root / std::string(target ? client_target_folder(*target) : "_retail_");
    built.data_folder = install_root / "Data";
    const std::filesystem::path data_dir = built.data_folder / "data";
    std::error_code ec;
    for (const auto& dir : {built.client_folder / "Interface" / "AddOns", data_dir}) {
        std::filesystem::create_directories(dir, ec);
        if (ec) return unexpected(casc_folder_error(dir, ec));
    }

    ArchiveWriter archives(data_dir, options.archive_size_limit);
    // Content key -> (encoding key, decoded size).
    std::map<Key16, std::pair<Key16, std::uint64_t>> encoding;
    std::map<std::uint32_t, Key16> content_keys;
    for (const CascBuildFile& f : files) {
        const Key16 ckey = md5(f.bytes);
        content_keys[f.file_data_id] = ckey;
        Bytes container = f.container ? *f.container : encode_blte(f.bytes, f.layout, options.chunk_size);
        StoredBlock block = SKV_TRY(archives.store(container));
        encoding.try_emplace(ckey, block.encoding_key, f.bytes.size());
        built.file_keys[f.file_data_id] = {ckey, block.encoding_key};
    }

    const Bytes root = options.root_override ? *options.root_override : root_manifest(files, content_keys, options);
    built.root_content_key = md5(root);
    StoredBlock root_block = SKV_TRY(archives.store(encode_blte(root, BlteLayout::Zlib, options.chunk_size)));
    encoding.try_emplace(built.root_content_key, root_block.encoding_key, root.size());

    const Bytes encoding_bytes = encoding_file(encoding, options.encoding_page_kib);
    built.encoding_content_key = md5(encoding_bytes);
    StoredBlock encoding_block = SKV_TRY(archives.store(encode_blte(encoding_bytes, BlteLayout::Zlib, options.chunk_size)));
    built.encoding_key = encoding_block.encoding_key;
    SKV_TRY(archives.finish());

    std::vector<std::vector<StoredBlock>> buckets(kBucketCount);
    for (const StoredBlock& block : archives.blocks()) buckets[bucket_of(block.encoding_key)].push_back(block);
    for (int b = 0; b < kBucketCount; ++b)
        SKV_TRY(write_file(data_dir / fmt::format("{:02x}{:08x}.idx", b, 1), index_file(b, buckets[b])));

    const std::string build_config = fmt::format(
        "# Build Configuration\n\nroot = {}\nencoding = {} {}\nencoding-size = {} {}\nbuild-name = {}\n"
        "build-uid = {}\nbuild-product = WoW\n",
        key_hex(built.root_content_key), key_hex(built.encoding_content_key), key_hex(built.encoding_key),
        encoding_bytes.size(), encoding_block.size - kBlockHeaderBytes, options.build_name, options.product);
    const Key16 build_key = md5(ByteView(reinterpret_cast<const std::uint8_t*>(build_config.data()), build_config.size()));
    built.build_key = key_hex(build_key);
    const std::string cdn_config = "# CDN Configuration\n\narchives = \narchive-group = \n";
    const std::string cdn_key =
        key_hex(md5(ByteView(reinterpret_cast<const std::uint8_t*>(cdn_config.data()), cdn_config.size())));
    auto config_path = [&](const std::string& key) {
        return built.data_folder / "config" / key.substr(0, 2) / key.substr(2, 2) / key;
    };
    SKV_TRY(write_text(config_path(built.build_key), build_config));
    SKV_TRY(write_text(config_path(cdn_key), cdn_config));

    const std::string build_info = fmt::format(
        "Branch!STRING:0|Active!DEC:1|Build Key!HEX:16|CDN Key!HEX:16|Install Key!HEX:16|IM Size!DEC:4|"
        "CDN Path!STRING:0|CDN Hosts!STRING:0|CDN Servers!STRING:0|Tags!STRING:0|Armadillo!STRING:0|"
        "Last Activated!STRING:0|Version!STRING:0|KeyRing!HEX:16|Product!STRING:0\n"
        "us|1|{}|{}|||tpr/wow|||Windows x86_64 US? enUS speech?:Windows x86_64 US? enUS text?|||{}||{}\n",
        built.build_key, cdn_key, options.version, options.product);
    SKV_TRY(write_text(install_root / ".build.info", build_info));
    return built;
}

std::vector<CascBuildFile> casc_files_from_map(const std::map<std::string, Bytes>& files,
                                               std::uint32_t first_file_data_id) {
    std::vector<CascBuildFile> out;
    std::uint32_t id = first_file_data_id;
    for (const auto& [path, bytes] : files) {
        CascBuildFile f;
        f.path = path;
        f.file_data_id = id++;
        f.bytes = bytes;
        out.push_back(std::move(f));
    }
    return out;
}

Result<std::vector<CascBuildFile>, CascError> casc_files_from_folder(const std::filesystem::path& folder,
                                                                     std::uint32_t first_file_data_id) {
    std::map<std::string, Bytes> files;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, ec);
    if (ec) return unexpected(casc_io_error(folder, ec));
    for (; it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) return unexpected(casc_io_error(folder, ec));
        if (!it->is_regular_file(ec)) continue;
        std::string game_path = generic_utf8_of_path(std::filesystem::relative(it->path(), folder, ec));
        if (ec) return unexpected(casc_io_error(it->path(), ec));
        std::replace(game_path.begin(), game_path.end(), '/', '\\');
        std::ifstream in(it->path(), std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return unexpected(casc_io_error(it->path(), errno));
        files.emplace(std::move(game_path), std::move(bytes));
    }
    return casc_files_from_map(files, first_file_data_id);
}

}  // namespace skv
