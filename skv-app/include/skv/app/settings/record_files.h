#pragma once
// Reading and writing the small files the application keeps for the user.
// A file is always written to a temporary sibling first and then renamed over
// the old one, so that a crash never leaves half a file behind.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/files.h"
#include "skv/core/result.h"

namespace skv {

enum class FileErrorKind { NotFound, Read, TooLarge, NotUtf8, CreateFolder, Write, Rename, Remove, List };

struct FileError {
    FileErrorKind kind = FileErrorKind::Read;
    std::filesystem::path path;
    // The system's own description of the failure.
    std::string reason;

    // The whole sentence, quoting the path.
    std::string text() const;
};

// The records the application keeps are small; a file past this size is
// refused rather than read into memory whole.
inline constexpr std::uintmax_t kMaxRecordFileSize = kMaxWholeFileBytes;

// The whole file as UTF-8 text; NotFound when it doesn't exist, NotUtf8 when
// its bytes aren't valid UTF-8, TooLarge past `max_size` bytes.
Result<std::string, FileError> read_text_file(const std::filesystem::path& path,
                                              std::uintmax_t max_size = kMaxRecordFileSize);

// Writes the text to `path` through the temporary file `temp_path` in the
// same folder, creating missing parent folders first.
Result<void, FileError> write_file_atomically(const std::filesystem::path& path, std::string_view text,
                                              const std::filesystem::path& temp_path);
// The same with the temporary file named after the file plus ".tmp".
Result<void, FileError> write_file_atomically(const std::filesystem::path& path, std::string_view text);

// The regular files directly in `folder` whose extension is exactly
// `extension` (".json"), sorted by path; an unreadable folder gives none.
std::vector<std::filesystem::path> files_with_extension(const std::filesystem::path& folder,
                                                        std::string_view extension);

}  // namespace skv
