#include "skv/casc/casc_error.h"
#include "skv/core/long_paths.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

#include <fmt/format.h>

#include <cstring>

namespace skv {

namespace {

CascError make(CascErrorKind kind, std::string value = {}) {
    CascError error;
    error.kind = kind;
    error.value = std::move(value);
    return error;
}

}  // namespace

std::string CascError::text() const {
    switch (kind) {
        case CascErrorKind::RetailDirNotFound: return fmt::format("WoW _retail_ directory not found at '{}'", value);
        case CascErrorKind::ClientNotInstalled:
            return fmt::format("The {} client isn't installed in '{}': {}", client, value, reason);
        case CascErrorKind::UnknownClientTarget:
            return fmt::format("'{}' is not a client target SKV knows (retail, ptr, xptr, beta, forever)", value);
        case CascErrorKind::MissingCascData:
            return fmt::format("Missing CASC Data directory or .build.info at '{}'", value);
        case CascErrorKind::BadDb2Magic: return "Invalid DB2 magic header (expected WDC4 or WDC5)";
        case CascErrorKind::BadBlpHeader: return "Invalid BLP2 texture header";
        case CascErrorKind::BadContainerHeader: return "Invalid CASC .idx or BLTE container header";
        case CascErrorKind::Io: return fmt::format("I/O error reading '{}': {}", value, reason);
        case CascErrorKind::FolderNotMade: return fmt::format("Couldn't make the folder '{}': {}", value, reason);
        case CascErrorKind::BuildConfigNotFound:
            return fmt::format("Build config '{}' not found in Data/config", value);
        case CascErrorKind::BuildConfigEntryMissing: return fmt::format("Build config has no '{}' entry", value);
        case CascErrorKind::BuildInfoMissing:
            return fmt::format("There is no .build.info in '{}' or the folder above it to name the build to open",
                               value);
        case CascErrorKind::BuildInfoWithoutBuild:
            return fmt::format("'{}' names no active build with a Build Key", value);
        case CascErrorKind::EncodingKeyNotIndexed:
            return fmt::format("Encoding key {} is not in the local CASC index (file not downloaded?)", value);
        case CascErrorKind::ContentKeyNotInEncoding:
            return fmt::format("Content key {} is not in the encoding table", value);
        case CascErrorKind::FileDataIdNotInRoot:
            return fmt::format("No file with FileDataID {} in the root manifest for enUS", value);
        case CascErrorKind::PathNotInRoot:
            return fmt::format("'{}' is not in the root manifest (unknown or unnamed file)", value);
        case CascErrorKind::EncryptedBlock:
            return fmt::format("BLTE block is encrypted with TACT key {}; SKV has no decryption keys", value);
        case CascErrorKind::UnsupportedBlockMode: return fmt::format("Unsupported BLTE block mode '{}'", value);
        case CascErrorKind::Zlib: return fmt::format("zlib decompression failed: {}", value);
        case CascErrorKind::BadEncodingFile: return fmt::format("Invalid encoding file: {}", value);
        case CascErrorKind::BadRootManifest: return fmt::format("Invalid root manifest: {}", value);
        case CascErrorKind::BadDb2File: return fmt::format("Invalid DB2 file: {}", value);
        case CascErrorKind::Db2Definition: return fmt::format("DB2 definition problem: {}", value);
        case CascErrorKind::BadTexture: return fmt::format("Unsupported or corrupt texture: {}", value);
    }
    return {};
}

CascError CascError::retail_dir_not_found(std::string path) { return make(CascErrorKind::RetailDirNotFound, std::move(path)); }

CascError CascError::client_not_installed(std::string client, std::string path, std::string reason) {
    CascError error = make(CascErrorKind::ClientNotInstalled, std::move(path));
    error.client = std::move(client);
    error.reason = std::move(reason);
    return error;
}

CascError CascError::unknown_client_target(std::string name) { return make(CascErrorKind::UnknownClientTarget, std::move(name)); }
CascError CascError::missing_casc_data(std::string path) { return make(CascErrorKind::MissingCascData, std::move(path)); }
CascError CascError::bad_db2_magic() { return make(CascErrorKind::BadDb2Magic); }
CascError CascError::bad_blp_header() { return make(CascErrorKind::BadBlpHeader); }
CascError CascError::bad_container_header() { return make(CascErrorKind::BadContainerHeader); }

CascError CascError::io(std::string path, std::string error_text) {
    CascError error = make(CascErrorKind::Io, std::move(path));
    error.reason = std::move(error_text);
    return error;
}

CascError CascError::folder_not_made(std::string path, std::string error_text) {
    CascError error = make(CascErrorKind::FolderNotMade, std::move(path));
    error.reason = std::move(error_text);
    return error;
}

CascError CascError::build_config_not_found(std::string key) { return make(CascErrorKind::BuildConfigNotFound, std::move(key)); }
CascError CascError::build_config_entry_missing(std::string entry) {
    return make(CascErrorKind::BuildConfigEntryMissing, std::move(entry));
}
CascError CascError::build_info_missing(std::string folder) {
    return make(CascErrorKind::BuildInfoMissing, std::move(folder));
}
CascError CascError::build_info_without_build(std::string path) {
    return make(CascErrorKind::BuildInfoWithoutBuild, std::move(path));
}
CascError CascError::encoding_key_not_indexed(std::string key_hex) {
    return make(CascErrorKind::EncodingKeyNotIndexed, std::move(key_hex));
}
CascError CascError::content_key_not_in_encoding(std::string key_hex) {
    return make(CascErrorKind::ContentKeyNotInEncoding, std::move(key_hex));
}
CascError CascError::file_data_id_not_in_root(std::uint32_t file_data_id) {
    return make(CascErrorKind::FileDataIdNotInRoot, std::to_string(file_data_id));
}
CascError CascError::path_not_in_root(std::string path) { return make(CascErrorKind::PathNotInRoot, std::move(path)); }
CascError CascError::encrypted_block(std::string key_name) { return make(CascErrorKind::EncryptedBlock, std::move(key_name)); }

CascError CascError::unsupported_block_mode(std::uint8_t mode) {
    // The mode byte is shown as the character of that code point, so bytes
    // above 0x7F become their two-byte UTF-8 form.
    std::string shown;
    unicode::append_code_point(shown, mode);
    return make(CascErrorKind::UnsupportedBlockMode, std::move(shown));
}

CascError CascError::zlib(std::string error_text) { return make(CascErrorKind::Zlib, std::move(error_text)); }
CascError CascError::bad_encoding_file(std::string detail) { return make(CascErrorKind::BadEncodingFile, std::move(detail)); }
CascError CascError::bad_root_manifest(std::string detail) { return make(CascErrorKind::BadRootManifest, std::move(detail)); }
CascError CascError::bad_db2_file(std::string detail) { return make(CascErrorKind::BadDb2File, std::move(detail)); }
CascError CascError::db2_definition(std::string detail) { return make(CascErrorKind::Db2Definition, std::move(detail)); }
CascError CascError::bad_texture(std::string detail) { return make(CascErrorKind::BadTexture, std::move(detail)); }

CascError casc_io_error(const std::filesystem::path& path, const std::error_code& error) {
    return CascError::io(utf8_of_path(path), error.message());
}

CascError casc_io_error(const std::filesystem::path& path, int errno_value) {
    return CascError::io(utf8_of_path(path), std::strerror(errno_value));
}

CascError casc_folder_error(const std::filesystem::path& folder, const std::error_code& error) {
    return CascError::folder_not_made(utf8_of_path(folder), path_error_message(folder, error));
}

bool casc_error_is_undeliverable(const CascError& error) {
    switch (error.kind) {
        case CascErrorKind::PathNotInRoot:
        case CascErrorKind::FileDataIdNotInRoot:
        case CascErrorKind::ContentKeyNotInEncoding:
        case CascErrorKind::EncodingKeyNotIndexed:
        case CascErrorKind::EncryptedBlock:
            return true;
        default:
            return false;
    }
}

std::string hex_lower(ByteView bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0xF]);
    }
    return text;
}

}  // namespace skv
