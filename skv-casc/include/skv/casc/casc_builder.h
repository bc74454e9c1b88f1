#pragma once
// Writes a small but real local CASC install from loose files: .build.info,
// the build and CDN configurations, .idx indices per bucket, data.NNN
// archives of BLTE blocks, the encoding table and a TSFM root manifest. The
// tests mount such installs; nothing in the program itself writes storage.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "skv/casc/bytes.h"
#include "skv/casc/casc_error.h"
#include "skv/core/result.h"

namespace skv {

// How a file's bytes are framed in its BLTE container.
enum class BlteLayout {
    Single,      // no chunk table, one 'N' chunk
    Plain,       // chunk table of 'N' chunks
    Zlib,        // chunk table of 'Z' chunks
    Mixed,       // chunk table, chunks alternating 'N' and 'Z'
    Nested,      // one 'F' chunk holding a Zlib container
};

// One chunk of a hand-made container: its mode byte, the bytes that follow
// the mode byte, and the decoded size the chunk table claims.
struct BlteChunk {
    char mode = 'N';
    Bytes payload;
    std::uint32_t decompressed_size = 0;
};

// An 'E' chunk payload naming a TACT key (stored as given; messages show it
// reversed).
Bytes encrypted_chunk_payload(ByteView key_name);

Bytes encode_blte(ByteView bytes, BlteLayout layout, std::size_t chunk_size = 64 * 1024);
// A container with a chunk table of exactly these chunks.
Bytes encode_blte_chunks(const std::vector<BlteChunk>& chunks);

inline constexpr std::uint32_t kRootLocaleEnUs = 0x2;

struct CascBuildFile {
    std::optional<std::string> path;  // game path; none for a file known by FileDataID only
    std::uint32_t file_data_id = 0;
    Bytes bytes;
    BlteLayout layout = BlteLayout::Zlib;
    // A ready container stored in place of encoding `bytes` (encrypted or
    // broken blocks); the content key is still the MD5 of `bytes`.
    std::optional<Bytes> container;
    std::uint32_t locale_flags = kRootLocaleEnUs;
    std::uint32_t content_flags = 0;
};

struct CascBuildOptions {
    std::string build_name = "WOW-60000patch11.0.0_Retail";
    std::string version = "11.0.0.60000";
    std::string product = "wow";
    // 0, 1 or 2 with the 24-byte header; legacy_root_header writes the
    // 12-byte header of version 0 instead.
    std::uint32_t root_version = 2;
    bool legacy_root_header = false;
    // Stored in place of the generated root manifest.
    std::optional<Bytes> root_override;
    std::size_t chunk_size = 64 * 1024;
    std::uint64_t archive_size_limit = 256ull << 20;
    std::uint16_t encoding_page_kib = 4;
};

struct BuiltCascInstall {
    std::filesystem::path install_root;   // holds .build.info, Data and _retail_
    std::filesystem::path client_folder;  // install_root/_retail_, or the product's own folder
    std::filesystem::path data_folder;    // install_root/Data
    std::string build_key;
    Key16 encoding_content_key{};
    Key16 encoding_key{};
    Key16 root_content_key{};
    // Content and encoding key of every file, by FileDataID.
    std::map<std::uint32_t, std::pair<Key16, Key16>> file_keys;
};

Result<BuiltCascInstall, CascError> build_casc_install(const std::filesystem::path& install_root,
                                                       const std::vector<CascBuildFile>& files,
                                                       const CascBuildOptions& options = {});

// Files from a map of game path to bytes, FileDataIDs given in path order
// from first_file_data_id on.
std::vector<CascBuildFile> casc_files_from_map(const std::map<std::string, Bytes>& files,
                                               std::uint32_t first_file_data_id = 1);

// Every regular file below a folder, by its relative path with '\'
// separators, FileDataIDs given in path order.
Result<std::vector<CascBuildFile>, CascError> casc_files_from_folder(const std::filesystem::path& folder,
                                                                     std::uint32_t first_file_data_id = 1);

}  // namespace skv
