#pragma once
// Small records other parts of the application keep on disk: the companion
// marker, the companion permission, saved loadouts and the game view.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/app/settings/record_files.h"
#include "skv/core/json_fwd.h"

namespace skv {

// ".skv-managed" in the companion folder: the companion version and the
// digests of the files the application itself wrote there.
struct Marker {
    std::string version;
    // File name -> lower-case hexadecimal SHA-256 of its content.
    std::map<std::string, std::string> files;

    bool operator==(const Marker&) const = default;
};

// The developer's answer on managing the companion addon in the clients.
struct Permission {
    bool granted = false;
    std::uint64_t at = 0;
    std::uint32_t version = 0;

    static constexpr std::uint32_t kCurrentVersion = 1;
    // Only a granted answer of a known version allows management; version 0
    // counts as never answered.
    bool allows_management() const { return granted && version != 0; }

    bool operator==(const Permission&) const = default;
};

struct SavedLoadout {
    std::string name;
    std::set<std::string> addons;

    bool operator==(const SavedLoadout&) const = default;
};

// The game view's zoom and pan.
struct CanvasView {
    float zoom = 1.0f;
    float pan_x = 0.0f;
    float pan_y = 0.0f;

    bool operator==(const CanvasView&) const = default;
};

JsonResult<Marker> deserialize_marker(std::string_view text);
JsonResult<Permission> deserialize_permission(std::string_view text);
JsonResult<SavedLoadout> deserialize_saved_loadout(std::string_view text);
JsonResult<CanvasView> deserialize_canvas_view(std::string_view text);
std::string serialize_permission(const Permission& permission);
std::string serialize_canvas_view(const CanvasView& view);

// ---- companion marker -------------------------------------------------------

inline constexpr std::string_view kCompanionMarkerName = ".skv-managed";
inline constexpr std::string_view kDefaultCompanionVersion = "0.15.0";

// The trimmed value of the "## Version:" line (key in any case), else "0.15.0".
std::string companion_toc_version(std::string_view toc_text);
// Lower-case hexadecimal SHA-256.
std::string sha256_hex(std::string_view bytes);

struct CompanionFile {
    std::string name;
    std::string content;
};

// The marker for the companion files the program carries; `toc_text` is its
// `.toc` file's content.
Marker companion_marker(std::string_view toc_text, const std::vector<CompanionFile>& files);
Result<void, FileError> write_companion_marker(const std::filesystem::path& companion_folder, const Marker& marker);
// The marker of a companion folder, or nothing when it is missing or unreadable.
std::optional<Marker> read_companion_marker(const std::filesystem::path& companion_folder);

// ---- saved loadouts ---------------------------------------------------------

// The loadout's file name: every character other than letters, digits,
// space, "(", ")", "-", "." and "_" becomes "_", white space is trimmed from
// both ends, and ".json" follows.
std::string sanitize_file_name(std::string_view name);
enum class LoadoutSaveErrorKind { EmptyName, NameTaken, File };

struct LoadoutSaveError {
    LoadoutSaveErrorKind kind = LoadoutSaveErrorKind::File;
    // The name the loadout was to be saved under.
    std::string name;
    // NameTaken: the file that already holds another loadout, and that loadout's name.
    std::filesystem::path path;
    std::string other_name;
    FileError file;

    // The whole sentence, quoting the names and the path.
    std::string text() const;
};

// Writes the loadout into `folder` (created when missing); returns its path.
// A name that is blank, or whose file already holds a loadout of another
// name (file names compared without regard to case, as Windows does), is
// refused; a name that differs only in white space at its ends is the same
// loadout and replaces it.
Result<std::filesystem::path, LoadoutSaveError> write_saved_loadout_file(const std::filesystem::path& folder,
                                                                         const SavedLoadout& loadout);
std::optional<SavedLoadout> read_saved_loadout(const std::filesystem::path& file);
// Every readable loadout file of the folder (".json" in any letter case),
// in file-name order.
std::vector<SavedLoadout> list_saved_loadouts(const std::filesystem::path& folder);
// The file of the loadout of that name: the folder's file named as
// sanitize_file_name gives, else one whose name differs from that only in
// letter case and that holds the loadout (a "beta.JSON"), else the path
// that sanitize_file_name gives.
std::filesystem::path saved_loadout_file(const std::filesystem::path& folder, std::string_view name);

}  // namespace skv
