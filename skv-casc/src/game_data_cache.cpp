/*
 * Stores an install's file map, API documentation and game catalog in binary cache files and reads
 * them back. Both kinds of file start with a CacheKey, and the readers compare it with the
 * expected key before they decode the rest. Values carry on from one shared reader, so they must
 * be decoded in exactly the order in which they were written. Failures come back as text for the
 * user. The listing at the end reads only the keys.
 */
#include "skv/casc/game_data_cache.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include "install_text.h"
#include "skv/casc/bytes.h"
#include "skv/casc/catalog_encoding.h"
#include "skv/casc/client_install.h"
#include "skv/core/files.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// The whole file, at most as many bytes as its size said when it was opened:
// that size is the decoding budget, so no length inside the file can make the
// decoder take more room than the file itself.
Result<Bytes, std::string> read_cache_bytes(const fs::path& path,
                                            std::uintmax_t limit = std::numeric_limits<std::uintmax_t>::max()) {
#ifdef _WIN32
    // The wide call: the narrow one reads the path in the active code page.
    std::FILE* file = ::_wfopen(path.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (!file) {
        // errno is copied at once, because later library calls may change it. A missing file gets
        // its own message, as that is the normal state before the first write.
        const int error = errno;
        if (error == ENOENT) return unexpected(std::string("there is no cache yet"));
        return unexpected(fmt::format("it can't be read ({})", std::strerror(error)));
    }
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    Bytes bytes;
    // If the size can't be read the bytes stay empty, and the failure then shows up when the key
    // is decoded.
    if (!ec) {
        bytes.resize(static_cast<std::size_t>(std::min(size, limit)));
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const std::size_t chunk = std::min<std::size_t>(8192, bytes.size() - filled);
            const std::size_t got = std::fread(bytes.data() + filled, 1, chunk, file);
            filled += got;
            // A short read means the end of the file or an error. The resize below then cuts off
            // the unfilled tail, so its zeros aren't decoded as data.
            if (got < chunk) break;
        }
        bytes.resize(filled);
    }
    std::fclose(file);
    return bytes;
}

// Returns the reader placed just after the key, ready for the first value of the content. A wrong
// key ends here, before any of the content is decoded.
Result<CatalogReader, std::string> open_cache_key(const Bytes& bytes, const CacheKey& expected) {
    CatalogReader reader(bytes);
    auto key = deserialize_cache_key(reader);
    if (!key) return unexpected(fmt::format("its header doesn't decode ({})", key.error().detail()));
    if (auto reason = cache_key_mismatch(*key, expected)) return unexpected(std::move(*reason));
    return reader;
}

std::string system_text(const std::error_code& ec) { return ec.message(); }

// Writes the encoded file beside its final name, flushes it to the disk and
// renames it over the final file, so a reader only ever sees whole files.
Result<std::uint64_t, std::string> write_cache_bytes(const fs::path& folder, std::string_view file_name,
                                                     const Bytes& bytes) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return unexpected(system_text(ec));
    const fs::path final_path = folder / install_text::path_from_text(file_name);
    // The temporary file lies in the same folder because a rename can replace a file in one step
    // only within one file system.
    const fs::path temporary = folder / install_text::path_from_text(fmt::format("{}.tmp", file_name));

    auto replaced = replace_file_bytes(final_path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                       {.temporary = temporary, .sync_to_disk = true});
    if (!replaced) return unexpected(std::move(replaced.error().message));
    const std::uintmax_t size = fs::file_size(final_path, ec);
    // The new file is already in place here, so failing to read its size isn't reported as a
    // failed write; the size is given as 0.
    return ec ? std::uint64_t{0} : static_cast<std::uint64_t>(size);
}

// Decodes one complete value and leaves the reader right after it. Bytes that follow are no error,
// since the cache files hold several values in a row.
template <class T>
Result<T, CatalogDecodeError> decode_whole(CatalogReader& reader) {
    T value{};
    if (!decode_catalog_value(reader, value)) {
        // A decoder may return false without recording a reason. Truncated is filled in then, so
        // that the error returned below is set.
        if (!reader.failed()) reader.fail(CatalogDecodeError::Kind::Truncated);
        return unexpected(reader.error());
    }
    return value;
}

}  // namespace

// An install without a build key gets an empty one, so its caches still match as long as the
// version and target do.
CacheKey cache_key_for_install(const ClientInstall& install) {
    return CacheKey{kGameCacheFormat, client_key_of_install(install), install.version,
                    install.build_key.value_or(std::string())};
}

// Gives the first difference as text, or nothing when the keys match. The format is compared
// first, and each text starts with "it" so that callers can put it after a mention of the cache.
std::optional<std::string> cache_key_mismatch(const CacheKey& stored, const CacheKey& expected) {
    if (stored.format != expected.format)
        return fmt::format("it uses cache format {}, this SKV format {}", stored.format, expected.format);
    if (stored.target != expected.target)
        return fmt::format("it is for the {} client, not {}", stored.target, expected.target);
    if (stored.version != expected.version || stored.build_key != expected.build_key)
        return fmt::format("it is for build {} ({}), the install is {} ({})", stored.version, stored.build_key,
                           expected.version, expected.build_key);
    return std::nullopt;
}

Result<CacheKey, CatalogDecodeError> deserialize_cache_key(CatalogReader& reader) {
    return decode_whole<CacheKey>(reader);
}

// Expects the reader to be past the key already, as open_cache_key leaves it.
Result<GameFileMap, CatalogDecodeError> deserialize_cached_install_files(CatalogReader& reader) {
    return decode_whole<GameFileMap>(reader);
}

Result<ApiDocumentationLoad, CatalogDecodeError> deserialize_api_documentation_load(CatalogReader& reader) {
    return decode_whole<ApiDocumentationLoad>(reader);
}

Result<GameFileMap, std::string> read_files_cache(const GameCacheTarget& target, std::string_view file_name) {
    const Bytes bytes = SKV_TRY(read_cache_bytes(target.folder / install_text::path_from_text(file_name)));
    CatalogReader reader = SKV_TRY(open_cache_key(bytes, target.key));
    auto files = deserialize_cached_install_files(reader);
    if (!files) return unexpected(fmt::format("it doesn't decode ({})", files.error().detail()));
    return std::move(*files);
}

// After the key come the documentation, the catalog and the rebuild_after value. The last is
// handed back without being judged here, so the caller decides what it means for the cache.
Result<MountCacheContents, std::string> read_mount_cache(const GameCacheTarget& target, std::string_view file_name) {
    const Bytes bytes = SKV_TRY(read_cache_bytes(target.folder / install_text::path_from_text(file_name)));
    CatalogReader reader = SKV_TRY(open_cache_key(bytes, target.key));
    auto documentation = deserialize_api_documentation_load(reader);
    if (!documentation) return unexpected(fmt::format("it doesn't decode ({})", documentation.error().detail()));
    auto catalog = deserialize_db2_game_catalog(reader);
    if (!catalog) return unexpected(fmt::format("it doesn't decode ({})", catalog.error().detail()));
    auto rebuild_after = decode_whole<std::optional<std::uint64_t>>(reader);
    if (!rebuild_after) return unexpected(fmt::format("it doesn't decode ({})", rebuild_after.error().detail()));
    return MountCacheContents{std::move(*documentation), std::move(*catalog), *rebuild_after};
}

Result<std::uint64_t, std::string> write_files_cache(const GameCacheTarget& target, std::string_view file_name,
                                                     const GameFileMap& files) {
    CatalogWriter writer;
    // The key goes first so that read_cache_key_header can read it without decoding what follows.
    encode_catalog_value(writer, target.key);
    encode_catalog_value(writer, files);
    return write_cache_bytes(target.folder, file_name, writer.bytes);
}

Result<std::uint64_t, std::string> write_mount_cache(const GameCacheTarget& target, std::string_view file_name,
                                                     const ApiDocumentationLoad& documentation,
                                                     const Db2GameCatalog& catalog,
                                                     std::optional<std::uint64_t> rebuild_after) {
    CatalogWriter writer;
    // This order must match the one in read_mount_cache. If the layout changes, kGameCacheFormat
    // has to change too, or files written earlier would pass the key check and be decoded wrongly.
    encode_catalog_value(writer, target.key);
    encode_catalog_value(writer, documentation);
    encode_catalog_value(writer, catalog);
    encode_catalog_value(writer, rebuild_after);
    return write_cache_bytes(target.folder, file_name, writer.bytes);
}

// Returns the stored key without comparing it, so caches of other builds or formats can be listed
// too, provided that their key still decodes.
Result<CacheKey, std::string> read_cache_key_header(const fs::path& path) {
    // The listing reads only the start of a file that may hold a whole
    // catalog; a key longer than that start is read again from the whole file.
    constexpr std::uintmax_t kHeaderPrefix = 64 * 1024;
    Bytes bytes = SKV_TRY(read_cache_bytes(path, kHeaderPrefix));
    // Fewer bytes than the limit means the whole file is already here, so a second read would gain
    // nothing. At exactly 65536 bytes the key may have been cut off, and a failed decode is tried
    // again on the full file.
    if (bytes.size() == kHeaderPrefix) {
        CatalogReader prefix(bytes);
        if (auto key = deserialize_cache_key(prefix)) return std::move(*key);
        bytes = SKV_TRY(read_cache_bytes(path));
    }
    CatalogReader reader(bytes);
    auto key = deserialize_cache_key(reader);
    if (!key) return unexpected(fmt::format("its header doesn't decode ({})", key.error().detail()));
    return std::move(*key);
}

// Each subfolder becomes an entry, even when neither cache file in it has a readable key; the
// entry's key is then left unset. A folder that can't be opened gives an empty list.
std::vector<GameCacheEntry> list_game_caches(const fs::path& game_cache_folder) {
    std::vector<GameCacheEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(game_cache_folder, ec);
    if (ec) return entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // An error while stepping ends the listing, but the entries gathered so far are still
        // sorted and returned.
        if (ec) break;
        std::error_code entry_ec;
        // A separate error code is used here, so an entry that can't be examined is skipped
        // without ending the loop.
        if (!it->is_directory(entry_ec) || entry_ec) continue;
        GameCacheEntry entry;
        entry.name = install_text::path_text(it->path().filename());
        // The key in mount.bin is preferred; files.bin is opened only if that one is missing or
        // doesn't decode.
        if (auto key = read_cache_key_header(it->path() / "mount.bin")) {
            entry.key = std::move(*key);
        } else if (auto files_key = read_cache_key_header(it->path() / "files.bin")) {
            entry.key = std::move(*files_key);
        }
        entry.size = cache_folder_size(game_cache_folder, entry.name);
        entries.push_back(std::move(entry));
    }
    // Directory iteration has no specified order, so sorting by name keeps the listing the same
    // from run to run.
    std::sort(entries.begin(), entries.end(),
              [](const GameCacheEntry& a, const GameCacheEntry& b) { return a.name < b.name; });
    return entries;
}

// Joins the components with backslashes on any platform: Data/Cache becomes Data\Cache. An empty
// path gives an empty string.
std::string join_path_components(const fs::path& path) {
    std::string joined;
    bool first = true;
    for (const fs::path& component : path) {
        if (!first) joined += '\\';
        first = false;
        // The root directory is a component of its own. It is written as a backslash here, because
        // its own text could be a forward slash.
        joined += component.has_root_directory() && component == component.root_directory()
                      ? std::string("\\")
                      : install_text::path_text(component);
    }
    return joined;
}

}  // namespace skv
