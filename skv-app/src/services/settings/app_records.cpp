#include "skv/app/settings/app_records.h"

#include <fmt/format.h>
#include <sodium.h>
#include <unicode/uchar.h>

#include "skv/app/settings/app_records_json.h"
#include "skv/core/ascii_text.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

JsonResult<Marker> deserialize_marker(std::string_view text) { return read_json_text<Marker>(text); }
JsonResult<Permission> deserialize_permission(std::string_view text) { return read_json_text<Permission>(text); }
JsonResult<SavedLoadout> deserialize_saved_loadout(std::string_view text) { return read_json_text<SavedLoadout>(text); }
JsonResult<CanvasView> deserialize_canvas_view(std::string_view text) { return read_json_text<CanvasView>(text); }
std::string serialize_permission(const Permission& permission) { return write_json_pretty(permission); }
std::string serialize_canvas_view(const CanvasView& view) { return write_json_pretty(view); }

namespace {

// Decodes one UTF-8 scalar at `at`; a byte that begins no complete sequence
// decodes as U+FFFD alone, a complete sequence that is not well-formed as
// one U+FFFD for all its bytes.
UChar32 decode_utf8(std::string_view text, std::size_t& at) {
    const unicode::Utf8Sequence sequence = unicode::read_utf8_sequence(text, at);
    if (!sequence.complete) {
        ++at;
        return 0xFFFD;
    }
    at += sequence.length;
    // Overlong forms and surrogates would let a kept character hide in other bytes.
    return sequence.well_formed() ? static_cast<UChar32>(sequence.bits) : 0xFFFD;
}

bool is_letter_or_digit(UChar32 c) {
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool kept_in_file_name(UChar32 c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '(' ||
               c == ')' || c == '-' || c == '.' || c == '_';
    }
    return is_letter_or_digit(c);
}

}  // namespace

std::string companion_toc_version(std::string_view toc_text) {
    std::size_t start = 0;
    while (start <= toc_text.size()) {
        std::size_t end = toc_text.find('\n', start);
        if (end == std::string_view::npos) end = toc_text.size();
        std::string_view line = toc_text.substr(start, end - start);
        start = end + 1;
        if (line.substr(0, 2) != "##") continue;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (ascii::equals_ignoring_case(ascii::trim(line.substr(2, colon - 2)), "Version")) {
            return std::string(ascii::trim(line.substr(colon + 1)));
        }
    }
    return std::string(kDefaultCompanionVersion);
}

std::string sha256_hex(std::string_view bytes) {
    // Idempotent and thread-safe; the hash itself needs no set-up, but the
    // library asks for it before any of its calls.
    static const int kSodiumReady = sodium_init();
    (void)kSodiumReady;
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(sizeof digest * 2);
    for (unsigned char b : digest) {
        hex.push_back(kHex[b >> 4]);
        hex.push_back(kHex[b & 0xF]);
    }
    return hex;
}

Marker companion_marker(std::string_view toc_text, const std::vector<CompanionFile>& files) {
    Marker marker;
    marker.version = companion_toc_version(toc_text);
    for (const CompanionFile& file : files) marker.files[file.name] = sha256_hex(file.content);
    return marker;
}

Result<void, FileError> write_companion_marker(const std::filesystem::path& companion_folder, const Marker& marker) {
    const auto path = companion_folder / kCompanionMarkerName;
    return write_file_atomically(path, write_json_pretty(marker));
}

std::optional<Marker> read_companion_marker(const std::filesystem::path& companion_folder) {
    auto text = read_text_file(companion_folder / kCompanionMarkerName);
    if (!text) return std::nullopt;
    auto marker = deserialize_marker(*text);
    if (!marker) return std::nullopt;
    return std::move(*marker);
}

std::string sanitize_file_name(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 5);
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t begin = at;
        const UChar32 c = decode_utf8(name, at);
        if (kept_in_file_name(c)) out.append(name.substr(begin, at - begin));
        else out.push_back('_');
    }
    // Only the space survives the replacement among the white-space characters.
    const auto first = out.find_first_not_of(' ');
    out = first == std::string::npos ? std::string() : out.substr(first, out.find_last_not_of(' ') - first + 1);
    return out + ".json";
}

std::string LoadoutSaveError::text() const {
    switch (kind) {
        case LoadoutSaveErrorKind::EmptyName:
            return fmt::format("The loadout name '{}' is blank; give the loadout a name.", name);
        case LoadoutSaveErrorKind::NameTaken:
            return fmt::format(
                "The loadout '{}' would be saved as '{}', which already holds the loadout '{}'; "
                "choose another name.",
                name, utf8_of_path(path), other_name);
        case LoadoutSaveErrorKind::File: break;
    }
    return file.text();
}

namespace {

// The folder's loadout files: regular files whose extension is ".json" in
// any letter case, as the load reads them, sorted by path. The listing, the
// name check and the file a save, rename or delete touches all go by it.
std::vector<std::filesystem::path> loadout_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (ascii::lowered(utf8_of_path(it->path().extension())) == ".json" && it->is_regular_file(type_ec)) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::filesystem::path saved_loadout_file(const std::filesystem::path& folder, std::string_view name) {
    const std::string file_name = sanitize_file_name(name);
    const std::string folded = unicode::to_lower_full(file_name);
    // Named as the folder lists it, on every file system.
    std::optional<std::filesystem::path> other_case;
    for (const auto& file : loadout_files(folder)) {
        const std::string listed = utf8_of_path(file.filename());
        if (listed == file_name) return file;
        if (other_case || unicode::to_lower_full(listed) != folded) continue;
        const std::optional<SavedLoadout> held = read_saved_loadout(file);
        if (held && unicode::trim(held->name) == unicode::trim(name)) other_case = file;
    }
    return other_case.value_or(folder / path_from_utf8(file_name));
}

Result<std::filesystem::path, LoadoutSaveError> write_saved_loadout_file(const std::filesystem::path& folder,
                                                                         const SavedLoadout& loadout) {
    const std::string file_name = sanitize_file_name(loadout.name);
    if (file_name == ".json") {
        return unexpected(LoadoutSaveError{LoadoutSaveErrorKind::EmptyName, loadout.name, {}, {}, {}});
    }
    // Another loadout's file of the same name, or of a name that differs only
    // in case (one file on the clients' file systems), is never written over.
    const std::string folded = unicode::to_lower_full(file_name);
    const std::string_view own_name = unicode::trim(loadout.name);
    for (const auto& existing : loadout_files(folder)) {
        if (unicode::to_lower_full(utf8_of_path(existing.filename())) != folded) continue;
        const std::optional<SavedLoadout> other = read_saved_loadout(existing);
        if (other && unicode::trim(other->name) != own_name) {
            return unexpected(
                LoadoutSaveError{LoadoutSaveErrorKind::NameTaken, loadout.name, existing, other->name, {}});
        }
    }
    // The loadout's own file keeps its name: a "beta.JSON" isn't joined by a
    // second "beta.json" where the file system tells them apart.
    const std::filesystem::path path = saved_loadout_file(folder, loadout.name);
    if (auto written = write_file_atomically(path, write_json_pretty(loadout)); !written) {
        return unexpected(LoadoutSaveError{LoadoutSaveErrorKind::File, loadout.name, {}, {}, written.error()});
    }
    return path;
}

std::optional<SavedLoadout> read_saved_loadout(const std::filesystem::path& file) {
    auto text = read_text_file(file);
    if (!text) return std::nullopt;
    auto loadout = deserialize_saved_loadout(*text);
    if (!loadout) return std::nullopt;
    return std::move(*loadout);
}

std::vector<SavedLoadout> list_saved_loadouts(const std::filesystem::path& folder) {
    std::vector<SavedLoadout> loadouts;
    for (const auto& file : loadout_files(folder)) {
        if (auto loadout = read_saved_loadout(file)) loadouts.push_back(std::move(*loadout));
    }
    return loadouts;
}

}  // namespace skv
