/*
 * Reads and writes whole text files for the app's records and turns each failure into a FileError
 * that text() can word for the user. Reading checks the file's type, size and encoding, so a
 * caller that gets a string has valid UTF-8 within the limit. Writing creates the folder and then
 * goes through a temporary file that replaces the target. File system calls use error codes, so
 * their failures come back as results.
 */
#include "skv/app/settings/record_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "skv/core/file_replace.h"

namespace skv {

std::string FileError::text() const {
    const std::string shown = path.string();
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
    // Reached only by a kind that has no case above.
    return fmt::format("Couldn't use '{}': {}.", shown, reason);
}

// Decodes each character to its code point, because the bit patterns alone don't rule out every
// bad form. C3 A9 has one extra byte: 0x03 shifted by 6, joined with 0x29, gives 0xE9. Empty text
// is valid.
bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        std::uint32_t code = 0;
        // The lead byte's high bits give the number of bytes to follow, and its low bits start the
        // code point.
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            // A continuation byte with no lead, or a lead of 0xF8 and up.
            return false;
        }
        // The sequence is cut off by the end of the text; this also keeps the loop below within
        // bounds.
        if (i + extra >= n) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            code = (code << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // C0 AF decodes to 0x2F, below the 0x80 that a two-byte form must reach, so it is refused.
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// A file of exactly max_size bytes is accepted. The limit is tested on the bytes read, not on the
// size that the file system reports.
Result<std::string, FileError> read_text_file(const std::filesystem::path& path, std::uintmax_t max_size) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A missing file may set ec too; it passes on to the next test, which reports it as NotFound.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        return unexpected(FileError{FileErrorKind::Read, path, ec.message()});
    }
    if (!std::filesystem::exists(status)) return unexpected(FileError{FileErrorKind::NotFound, path, {}});
    // Some platforms let a folder be opened as a stream, so it is turned away by type first.
    if (std::filesystem::is_directory(status)) {
        return unexpected(FileError{FileErrorKind::Read, path, std::make_error_code(std::errc::is_a_directory).message()});
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return unexpected(FileError{FileErrorKind::Read, path, std::strerror(errno)});
    // Read up to one byte past the limit, so that a file growing meanwhile is caught too.
    std::string text;
    char buffer[65536];
    // The last block is usually short, which makes read() fail although it delivered bytes;
    // gcount() keeps that tail from being lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > max_size) {
            return unexpected(FileError{FileErrorKind::TooLarge, path, fmt::format("more than {} bytes", max_size)});
        }
    }
    // Reaching the end sets only the eof and fail bits, so bad() singles out a real read error.
    if (in.bad()) return unexpected(FileError{FileErrorKind::Read, path, std::strerror(errno)});
    if (!is_valid_utf8(text)) return unexpected(FileError{FileErrorKind::NotUtf8, path, "stream did not contain valid UTF-8"});
    return text;
}

// Creates missing parent folders first. A failure in the write step names the temporary file, and
// one in any other step names the target, so the message points at the path concerned.
Result<void, FileError> write_file_atomically(const std::filesystem::path& path, std::string_view text,
                                              const std::filesystem::path& temp_path) {
    std::error_code ec;
    const auto folder = path.parent_path();
    // A bare file name has no parent, and there is no folder to create.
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
    // Appended to the full name, so "a.json" becomes "a.json.tmp" in the same folder.
    temp += ".tmp";
    return write_file_atomically(path, text, temp);
}

// Lists only the folder itself, not its subfolders. The extension includes its dot and must match
// exactly. A folder that can't be opened gives an empty list, and an error midway ends the listing
// with the files found so far.
std::vector<std::filesystem::path> files_with_extension(const std::filesystem::path& folder,
                                                        std::string_view extension) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        // Separate from ec, so one entry whose type can't be read is left out without ending the
        // loop.
        std::error_code type_ec;
        if (it->path().extension() == extension && it->is_regular_file(type_ec)) files.push_back(it->path());
    }
    // The iterator's order is unspecified; sorting gives callers the same order each time.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace skv
