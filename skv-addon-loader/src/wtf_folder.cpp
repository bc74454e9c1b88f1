/*
 * Finds and reads the client's settings below its WTF folder: console variables, per-character
 * files and SavedVariables. The searches walk the account folders, and for characters the realm
 * and character folders too, in sorted order, so the same tree gives the same answer. Missing or
 * unreadable folders and settings files are passed over silently; only read_saved_variables_file
 * reports an error.
 */
#include "skv/addon_loader/wtf_folder.h"
#include "skv/core/utf8_path.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "skv/core/files.h"
#include "skv/core/unicode_text.h"
#include "wtf_lines.h"
#include "wtf_text.h"

namespace skv {

namespace fs = std::filesystem;

// Too large, unreadable and not valid UTF-8 all give the same empty result, so callers can't tell
// them apart.
std::optional<std::string> read_wtf_text(const fs::path& path) {
    auto bytes = read_file_at_most(path, kMaxWtfFileBytes);
    if (!bytes || !unicode::is_valid_utf8(*bytes)) return std::nullopt;
    return std::move(*bytes);
}

// The views point into the text, which must outlive them. "a\r\nb" gives "a" and "b"; a text
// ending in a line feed gives a last empty line, and an empty text gives one empty line.
std::vector<std::string_view> split_wtf_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string wtf_name_text(const fs::path& path) { return unicode::utf8_lossy(utf8_of_path(path.filename())); }

std::vector<fs::path> sorted_sub_folders(const fs::path& folder) {
    std::vector<fs::path> folders;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return folders;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        // An error in the middle of the walk ends it but keeps the folders found so far.
        if (error) break;
        std::error_code type_error;
        if (it->is_directory(type_error) && !type_error) folders.push_back(it->path());
    }
    // Directory iteration has no fixed order. Callers that take the first match or let the last
    // one win depend on this sort.
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::vector<fs::path> wtf_account_folders(const fs::path& client_folder) {
    return sorted_sub_folders(client_folder / "WTF" / "Account");
}

bool wtf_file_present(const fs::path& path) {
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    // Everything that exists and isn't a folder counts, and links are followed to their target.
    return !error && fs::exists(status) && !fs::is_directory(status);
}

// Case and white space don't count, so "Argent Dawn" matches "argentdawn".
bool names_match(std::string_view a, std::string_view b) {
    return wtf_text::folder_name_key(a) == wtf_text::folder_name_key(b);
}

// Looks for the file at account/realm/character depth. The first candidate whose realm and
// character both match wins; failing that, the most recently written candidate is returned, which
// belongs to some other realm or character. The result is empty only when no candidate exists.
std::optional<fs::path> find_character_file(const fs::path& client_folder, std::string_view realm_name,
                                            std::string_view character_name, std::string_view file_name) {
    std::vector<fs::path> candidates;
    for (const fs::path& account : wtf_account_folders(client_folder)) {
        for (const fs::path& realm : sorted_sub_folders(account)) {
            for (const fs::path& character : sorted_sub_folders(realm)) {
                fs::path file = character / path_from_utf8(file_name);
                if (wtf_file_present(file)) candidates.push_back(std::move(file));
            }
        }
    }
    for (const fs::path& file : candidates) {
        const fs::path character = file.parent_path();
        if (names_match(wtf_name_text(character), character_name) &&
            names_match(wtf_name_text(character.parent_path()), realm_name)) {
            return file;
        }
    }

    const fs::file_time_type unix_epoch = std::chrono::file_clock::from_sys(std::chrono::sys_seconds{});
    std::optional<fs::path> newest;
    fs::file_time_type newest_time;
    for (const fs::path& file : candidates) {
        std::error_code error;
        fs::file_time_type time = fs::last_write_time(file, error);
        // A file whose time can't be read counts as written at the Unix epoch, so it stays a
        // candidate but loses to any file written later.
        if (error) time = unix_epoch;
        // The test for an empty newest must come first, since newest_time has no value until a
        // file is taken. On equal times the later path in sorted order wins.
        if (!newest || time >= newest_time) {
            newest = file;
            newest_time = time;
        }
    }
    return newest;
}

// Adds to the map and overwrites names already there. The line 'SET scale "0.9"' stores 0.9 under
// "scale"; a line without a value is skipped, while an empty pair of quotes stores an empty value.
void read_set_lines(const fs::path& path, std::map<std::string, std::string>& cvars) {
    std::optional<std::string> text = read_wtf_text(path);
    if (!text) return;
    for (std::string_view line : split_wtf_lines(*text)) {
        line = unicode::trim(line);
        if (line.size() <= 3 || !line.starts_with("SET ")) continue;
        std::string_view rest = unicode::trim(line.substr(4));
        std::size_t space = rest.find(' ');
        if (space == std::string_view::npos) continue;
        std::string_view name = rest.substr(0, space);
        std::string_view value = unicode::trim(rest.substr(space + 1));
        // The size check keeps a lone quote from being taken as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        cvars.insert_or_assign(std::string(name), std::string(value));
    }
}

// Config.wtf is read first, so account files override it, and among accounts the last in sorted
// order wins.
std::map<std::string, std::string> read_install_cvars(const fs::path& client_folder) {
    std::map<std::string, std::string> cvars;
    read_set_lines(client_folder / "WTF" / "Config.wtf", cvars);
    for (const fs::path& account : wtf_account_folders(client_folder)) read_set_lines(account / "config-cache.wtf", cvars);
    return cvars;
}

// When several accounts have a file for the addon, the first account in sorted order is used.
std::optional<fs::path> find_saved_variables_file(const fs::path& client_folder, std::string_view addon_name) {
    for (const fs::path& account : wtf_account_folders(client_folder)) {
        fs::path file = account / "SavedVariables" / path_from_utf8(std::string(addon_name) + ".lua");
        if (wtf_file_present(file)) return file;
    }
    return std::nullopt;
}

// Cuts the text at blank lines and stores each whole assignment under its name: "A = 1\n\nB = 2"
// stores "A = 1" under "A" and returns 2. Pieces without a valid name before the first "=" are
// skipped. A repeated name is counted each time, but only its last piece stays.
std::size_t split_saved_variables(std::map<std::string, std::string>& variables, std::string_view text) {
    std::size_t stored = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find("\n\n", start);
        std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() + 1 : end + 2;

        piece = unicode::trim(piece);
        std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view name = unicode::trim(piece.substr(0, equals));
        if (!wtf_text::is_variable_name(name)) continue;
        variables.insert_or_assign(std::string(name), std::string(piece));
        ++stored;
    }
    return stored;
}

std::string SavedVariablesFileError::text() const {
    switch (kind) {
        case Kind::TooLarge:
            // Shifting by 20 bits turns the byte limit into the megabytes shown.
            return fmt::format("The SavedVariables file '{}' is larger than {} MB, so SKV doesn't read it.", path,
                               kMaxSavedVariablesFileBytes >> 20);
        case Kind::Unreadable:
            break;
    }
    return fmt::format("Couldn't read the SavedVariables file '{}': {}.", path, detail);
}

// On failure the map is left as it was; on success the file's variables are merged into it,
// replacing those of the same name.
Result<std::size_t, SavedVariablesFileError> read_saved_variables_file(const fs::path& path,
                                                                     std::map<std::string, std::string>& variables) {
    auto bytes = read_file_at_most(path, kMaxSavedVariablesFileBytes);
    if (!bytes) {
        if (bytes.error().kind == FileReadErrorKind::TooLarge) {
            return unexpected(SavedVariablesFileError{SavedVariablesFileError::Kind::TooLarge, utf8_of_path(path), {}});
        }
        return unexpected(
            SavedVariablesFileError{SavedVariablesFileError::Kind::Unreadable, utf8_of_path(path),
                                    bytes.error().code.message()});
    }
    return split_saved_variables(variables, *bytes);
}

}  // namespace skv
