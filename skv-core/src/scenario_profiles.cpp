#include "skv/core/scenario_profiles.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <system_error>

#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"
#include "skv/core/files.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace {

constexpr std::string_view kExtension = ".json";

bool keeps_in_stem(char32_t c) {
    if (c == '-' || c == '_') return true;
    auto code = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) return true;
    std::int8_t type = u_charType(code);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::filesystem::path profile_file(const std::filesystem::path& folder, std::string_view stem) {
    std::string file_name = std::string(stem) + std::string(kExtension);
    return folder / std::u8string(file_name.begin(), file_name.end());
}

ProfileError make_error(ProfileErrorKind kind, const std::filesystem::path& path, std::string detail = {}) {
    return ProfileError{kind, utf8_of_path(path), std::move(detail)};
}

// The bytes go to a temporary file beside the target first; only a
// complete file is renamed over the earlier profile.
ProfileResult<void> write_file_replacing(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path temporary_name = ".";
    temporary_name += path.filename();
    temporary_name += ".tmp";
    std::filesystem::path temporary = path.parent_path() / temporary_name;
    auto replaced = replace_file_bytes(path, bytes, {.temporary = temporary});
    if (!replaced) return unexpected(make_error(ProfileErrorKind::Write, path, std::move(replaced.error().message)));
    return {};
}

// A profile is a record like any other: past the common bound it is refused unread.
ProfileResult<std::string> read_profile_bytes(const std::filesystem::path& path) {
    auto bytes = read_file_at_most(path, kMaxWholeFileBytes);
    if (bytes) return std::move(*bytes);
    if (bytes.error().kind == FileReadErrorKind::NotFound) {
        return unexpected(make_error(ProfileErrorKind::NotFound, path));
    }
    return unexpected(make_error(ProfileErrorKind::Read, path, bytes.error().code.message()));
}

// A name that can stand as a file name by itself: no folder part, nothing
// that climbs out of the profiles folder.
bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos && unicode::is_valid_utf8(name);
}

// The file a profile name loads from. A name that the list shows may be the
// stem of a file put there by hand ("wave.final" of "wave.final.json"),
// which the stem rule alone would never find.
std::filesystem::path profile_path_for_load(const std::filesystem::path& folder, std::string_view name) {
    if (is_plain_file_name(name)) {
        std::filesystem::path listed = profile_file(folder, name);
        std::error_code ec;
        if (std::filesystem::is_regular_file(listed, ec)) return listed;
    }
    return profile_file(folder, profile_file_stem(name));
}

}  // namespace

std::string ProfileError::text() const {
    switch (kind) {
        case ProfileErrorKind::CreateFolder:
            return "Could not create the profiles folder '" + path + "': " + detail + ".";
        case ProfileErrorKind::Write:
            return "Could not write the scenario profile '" + path + "': " + detail + ".";
        case ProfileErrorKind::NotFound:
            return "The scenario profile '" + path + "' does not exist.";
        case ProfileErrorKind::Read:
            return "Could not read the scenario profile '" + path + "': " + detail + ".";
        case ProfileErrorKind::InvalidData:
            return "The scenario profile '" + path + "' is not a valid world state: " + detail + ".";
    }
    return "The scenario profile '" + path + "' failed.";
}

std::string profile_file_stem(std::string_view name) {
    std::string stem;
    for (std::size_t at = 0; at < name.size();) {
        auto [length, c] = unicode::next_utf8(name, at);
        if (c && keeps_in_stem(*c)) stem.append(name.substr(at, length));
        at += length;
    }
    if (stem.empty()) return "custom_profile";
    return stem;
}

ProfileResult<std::filesystem::path> save_scenario_profile(const EngineWorldState& state,
                                                           const std::filesystem::path& folder,
                                                           std::string_view name) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return unexpected(make_error(ProfileErrorKind::CreateFolder, folder, ec.message()));
    std::filesystem::path path = profile_file(folder, profile_file_stem(name));
    SKV_TRY(write_file_replacing(path, engine_world_state_json(state)));
    return path;
}

std::vector<std::string> list_scenario_profiles(std::filesystem::path folder) {
    return list_scenario_profiles_at(folder);
}

std::vector<std::string> list_scenario_profiles_at(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::path entry_name = it->path().filename();
        std::string file_name = utf8_of_path(entry_name);
        // A Windows name may hold a lone surrogate, which has no UTF-8 form:
        // its text would name another file, so it is no profile name.
        if (path_from_utf8(file_name) != entry_name) continue;
        std::size_t dot = file_name.rfind('.');
        // A name such as ".json" has no extension: its dot only hides the file.
        if (dot == std::string::npos || dot == 0) continue;
        if (std::string_view(file_name).substr(dot) != kExtension || !unicode::is_valid_utf8(file_name)) continue;
        // Only files are listed, so that every listed name loads.
        std::error_code file_ec;
        if (!it->is_regular_file(file_ec)) continue;
        names.push_back(file_name.substr(0, dot));
    }
    std::sort(names.begin(), names.end());
    return names;
}

ProfileResult<EngineWorldState> load_scenario_profile(const std::filesystem::path& folder, std::string_view name) {
    std::filesystem::path path = profile_path_for_load(folder, name);
    std::string text = SKV_TRY(read_profile_bytes(path));
    if (!unicode::is_valid_utf8(text)) {
        return unexpected(make_error(ProfileErrorKind::InvalidData, path, "the file is not UTF-8 text"));
    }
    auto state = deserialize_engine_world_state(text);
    if (!state) return unexpected(make_error(ProfileErrorKind::InvalidData, path, state.error().text()));
    return std::move(*state);
}

}  // namespace skv
