#pragma once
// The one error value of the storage layer: install checks, storage, BLTE,
// DB2 and textures. Every variant displays as one fixed sentence.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "skv/casc/bytes.h"

namespace skv {

enum class CascErrorKind {
    RetailDirNotFound,
    ClientNotInstalled,
    UnknownClientTarget,
    MissingCascData,
    BadDb2Magic,
    BadBlpHeader,
    BadContainerHeader,
    Io,
    FolderNotMade,
    BuildConfigNotFound,
    BuildConfigEntryMissing,
    BuildInfoMissing,
    BuildInfoWithoutBuild,
    EncodingKeyNotIndexed,
    ContentKeyNotInEncoding,
    FileDataIdNotInRoot,
    PathNotInRoot,
    EncryptedBlock,
    UnsupportedBlockMode,
    Zlib,
    BadEncodingFile,
    BadRootManifest,
    BadDb2File,
    Db2Definition,
    BadTexture,
};

struct CascError {
    CascErrorKind kind = CascErrorKind::BadContainerHeader;
    // The inserted value of the variant: a path, key, name, detail, the
    // FileDataID in decimal or the BLTE mode character. Empty for the
    // variants that carry nothing.
    std::string value;
    // ClientNotInstalled: the client's display name.
    std::string client;
    // ClientNotInstalled: the reason; Io, FolderNotMade: the system's error
    // text.
    std::string reason;

    std::string text() const;

    static CascError retail_dir_not_found(std::string path);
    static CascError client_not_installed(std::string client, std::string path, std::string reason);
    static CascError unknown_client_target(std::string name);
    static CascError missing_casc_data(std::string path);
    static CascError bad_db2_magic();
    static CascError bad_blp_header();
    static CascError bad_container_header();
    static CascError io(std::string path, std::string error_text);
    static CascError folder_not_made(std::string path, std::string error_text);
    static CascError build_config_not_found(std::string key);
    static CascError build_config_entry_missing(std::string entry);
    static CascError build_info_missing(std::string folder);
    static CascError build_info_without_build(std::string path);
    static CascError encoding_key_not_indexed(std::string key_hex);
    static CascError content_key_not_in_encoding(std::string key_hex);
    static CascError file_data_id_not_in_root(std::uint32_t file_data_id);
    static CascError path_not_in_root(std::string path);
    static CascError encrypted_block(std::string key_name);
    static CascError unsupported_block_mode(std::uint8_t mode);
    static CascError zlib(std::string error_text);
    static CascError bad_encoding_file(std::string detail);
    static CascError bad_root_manifest(std::string detail);
    static CascError bad_db2_file(std::string detail);
    static CascError db2_definition(std::string detail);
    static CascError bad_texture(std::string detail);
};

// The I/O error of a failed open or read: the path's display form and the
// system's error text are both kept as text.
CascError casc_io_error(const std::filesystem::path& path, const std::error_code& error);
CascError casc_io_error(const std::filesystem::path& path, int errno_value);

// A folder that couldn't be made, and why: where the drive isn't there, or
// the path is too long, the words say that rather than the system's
// message for the first step that failed.
CascError casc_folder_error(const std::filesystem::path& folder, const std::error_code& error);

// True for the errors that stay true for the life of the storage: the file
// is not named by the root manifest, its keys are not in the encoding table
// or the local index, or it is encrypted. I/O errors and damaged blocks
// (which an update of the game's archives may cause for a moment) are not
// among them, so a cache must not remember them as a missing file.
bool casc_error_is_undeliverable(const CascError& error);

// Lower-case hexadecimal, two digits per byte in stored order: how content
// and encoding keys appear in messages.
std::string hex_lower(ByteView bytes);

}  // namespace skv
