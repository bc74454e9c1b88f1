#pragma once
// Reading a whole file with a bound, and replacing a file's contents so that
// a reader, or the next start after a crash, sees either the old file or the
// whole new one: the bytes go to a temporary file beside the target, which is
// then renamed over it.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "skv/core/result.h"

namespace skv {

// What the program reads whole (records, profiles, sources, definitions) is
// small; a file past this size is refused rather than held in memory.
inline constexpr std::uintmax_t kMaxWholeFileBytes = std::uintmax_t{64} << 20;

enum class FileReadErrorKind : std::uint8_t { NotFound, TooLarge, Read };

struct FileReadError {
    FileReadErrorKind kind = FileReadErrorKind::Read;
    std::filesystem::path path;
    // The system's error; file_too_large for TooLarge.
    std::error_code code;
    // The bound that a TooLarge file passed.
    std::uintmax_t limit = 0;

    // The whole sentence, quoting the path.
    std::string text() const;
};

// The file's bytes. A file of more than limit bytes is refused before it is
// read, and again when it grows while being read, so that no more than limit
// bytes are ever held. NotFound only when nothing exists at the path.
Result<std::string, FileReadError> read_file_at_most(const std::filesystem::path& path, std::uintmax_t limit);

// A file's bytes held read-only for as long as the object lives. A large
// file is mapped from the system's file cache where the system allows: the
// bytes are neither copied nor put in fresh memory, whose every page costs
// a fault on first touch (on some virtual machines, tens of microseconds a
// page, so that reading a 2 MB file cost more than mapping it eight times
// over). Smaller files, and systems without the mapping, are read. The
// file must not be changed in place while held; files replaced by a rename
// are safe, as the old file lives on under the mapping.
class HeldFileBytes {
public:
    virtual ~HeldFileBytes() = default;
    virtual std::string_view bytes() const = 0;
};

// The file's bytes held, with read_file_at_most's bound and errors.
Result<std::shared_ptr<const HeldFileBytes>, FileReadError> hold_file_at_most(const std::filesystem::path& path,
                                                                              std::uintmax_t limit);

struct FileReplaceOptions {
    // Where the bytes are written first; the target's name with ".tmp"
    // appended when empty. It must be on the target's file system.
    std::filesystem::path temporary;
    // Flushes the bytes to the disk before the rename, for files whose loss
    // after a power cut costs more than the wait.
    bool sync_to_disk = false;
    // Readable and writable by the owner only (tokens and other secrets);
    // also narrows a temporary file that an earlier run left more open.
    bool owner_only = false;
};

enum class FileReplaceStep : std::uint8_t { Write, Rename };

struct FileReplaceError {
    FileReplaceStep step = FileReplaceStep::Write;
    // The system's message, as "No space left on device".
    std::string message;
};

// A C stream writing the file at path, in binary and kept out of child
// processes: the file is emptied or created, or with create_new only
// created (EEXIST when something is there). nullptr with errno set when it
// can't be opened.
std::FILE* open_file_for_writing(const std::filesystem::path& path, bool create_new = false);

// Creates no folders. On failure the temporary file is removed and the old
// file is left as it was.
Result<void, FileReplaceError> replace_file_bytes(const std::filesystem::path& path, std::string_view bytes,
                                                  const FileReplaceOptions& options = {});

}  // namespace skv
