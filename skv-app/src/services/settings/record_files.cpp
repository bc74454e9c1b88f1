#include "skv/app/settings/record_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "skv/core/files.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

std::string FileError::text() const {
    const std::string shown = utf8_of_path(path);
    switch (kind) {
        case FileErrorKind::NotFound: return fmt::format("The file '{}' doesn't exist.", shown);
        case FileErrorKind::Read: return fmt::format("Couldn't read '{}': {}.", shown, reason);
        case FileErrorKind::TooLarge: return fmt::format("The file '{}' is too large to read ({}).", shown, reason);
        case FileErrorKind::NotUtf8: return fmt::format("The file '{}' isn't valid UTF-8 text.", shown);
        case FileErrorKind::CreateFolder: return fmt::format("Couldn't create the folder '{}': {}.", shown, reason);
        case FileErrorKind::Write: return fmt::format("Couldn't write '{}': {}.", shown, reason);
        case FileErrorKind::Rename: return fmt::format("Couldn't move the new file into place at '{}': {}.", shown, reason);
        case FileErrorKind::Remove: return fmt::format("Couldn't remove '{}': {}.", shown, reason);
        case FileErrorKind::List: return fmt::format("Couldn't list the folder '{}': {}.", shown, reason);
    }
    return fmt::format("Couldn't use '{}': {}.", shown, reason);
}

Result<std::string, FileError> read_text_file(const std::filesystem::path& path, std::uintmax_t max_size) {
    auto bytes = read_file_at_most(path, max_size);
    if (!bytes) {
        const FileReadError& error = bytes.error();
        switch (error.kind) {
            case FileReadErrorKind::NotFound: return unexpected(FileError{FileErrorKind::NotFound, path, {}});
            case FileReadErrorKind::TooLarge: {
                std::string reason = fmt::format("more than {} bytes", max_size);
                return unexpected(FileError{FileErrorKind::TooLarge, path, std::move(reason)});
            }
            case FileReadErrorKind::Read: break;
        }
        return unexpected(FileError{FileErrorKind::Read, path, error.code.message()});
    }
    if (!unicode::is_valid_utf8(*bytes)) {
        return unexpected(FileError{FileErrorKind::NotUtf8, path, "stream did not contain valid UTF-8"});
    }
    return std::move(*bytes);
}

Result<void, FileError> write_file_atomically(const std::filesystem::path& path, std::string_view text,
                                              const std::filesystem::path& temp_path) {
    std::error_code ec;
    const auto folder = path.parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return unexpected(FileError{FileErrorKind::CreateFolder, folder, ec.message()});
    }
    auto replaced = replace_file_bytes(path, text, {.temporary = temp_path});
    if (!replaced) {
        if (replaced.error().step == FileReplaceStep::Write) {
            return unexpected(FileError{FileErrorKind::Write, temp_path, std::move(replaced.error().message)});
        }
        return unexpected(FileError{FileErrorKind::Rename, path, std::move(replaced.error().message)});
    }
    return {};
}

Result<void, FileError> write_file_atomically(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::path temp = path;
    temp += ".tmp";
    return write_file_atomically(path, text, temp);
}

std::vector<std::filesystem::path> files_with_extension(const std::filesystem::path& folder,
                                                        std::string_view extension) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        if (it->path().extension() == extension && it->is_regular_file(type_ec)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace skv
