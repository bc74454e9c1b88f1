/*
 * Installs, updates, backs up and removes the SKV_Companion folder in game clients, and keeps the
 * state that describes each client. Decisions rest on file hashes: a report compares the folder
 * with the carried files and with the list in its marker, and sync_companion or remove_companion
 * acts on the resulting kind. Both first resolve the AddOns folder through companion_addons_dir,
 * which refuses links and paths that lead elsewhere. The manager functions at the end share
 * CompanionManagerState and the permission in CompanionManagerContext. The permission has to be
 * set before manage_companion_installs runs, because that pass reads it to choose between writing
 * and only reporting.
 */
#include "skv/app/companion/companion_install.h"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/cli_support.h"
#include "platform/running_executable.h"
#include "skv/app/companion/companion_files.h"
#include "skv/app/companion/companion_judgement.h"
#include "skv/app/settings/record_files.h"
#include "skv/app/update/update_records.h"
#include "skv/casc/client_install.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/ascii_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// Both working folders sit beside the companion in AddOns, so swapping copies is a matter of
// renames. The names are fixed so that a later install or removal finds and clears what an
// interrupted one left; after a change of name, folders under the former name would no longer be
// found.
constexpr std::string_view kNewFolder = ".SKV_Companion.skv-new";
constexpr std::string_view kOldFolder = ".SKV_Companion.skv-old";

// The what argument has to start with a verb form that follows "can't": "be read" with a path P
// gives "P can't be read: " and the system's message.
std::string cant(std::string_view what, const fs::path& path, const std::error_code& ec) {
    return fmt::format("{} can't {}: {}", utf8_of_path(path), what, ec.message());
}

// Compares whole components, not characters: with the root /games/wow, /games/wow/Interface
// passes, but /games/wow2 doesn't, though its text starts the same way.
bool starts_with_path(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// Streams the file through the digest: a stranger's copy may hold a file
// of any size, and none of it needs to be in memory at once.
Result<std::string, std::string> hash_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return unexpected(fmt::format("{} can't be read: {}", utf8_of_path(path), std::strerror(errno)));
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<char> buffer(std::size_t{1} << 16);
    // The last read normally comes up short and sets the fail bit, yet its bytes still count, so
    // gcount is used before the loop tests the stream again. A file of 100000 bytes is hashed as
    // 65536 and then 34464; an empty file gives the digest of no input.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = in.gcount();
        if (got > 0) {
            crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                      static_cast<unsigned long long>(got));
        }
    }
    // Reaching the end also leaves the stream failed, so only bad() tells a real read error from a
    // normal finish. Without this test a half-read file would get a digest and look like a changed
    // one.
    if (in.bad()) return unexpected(fmt::format("{} can't be read: read failed", utf8_of_path(path)));
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    // The form has to match what sha256_hex gives for the carried files, because the two are
    // compared as strings.
    return ascii::hex_lower(digest, sizeof digest);
}

// Walks the folder recursively and adds one entry per file, keyed by its path below the top
// folder. Subfolders extend the prefix with "/" on every platform, so a file b.lua in folder a
// becomes "a/b.lua". Empty folders leave no entry and so never count as a difference. On an error
// the map may be partly filled, and the caller has to drop it.
Result<void, std::string> hash_into(const fs::path& folder, const std::string& prefix,
                                    std::map<std::string, std::string>& hashes) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return unexpected(cant("be read", folder, ec));
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return unexpected(cant("be read", folder, ec));
        const fs::path entry = it->path();
        // symlink_status looks at the entry itself. With status, a link would pass for the file or
        // folder it points to, and the walk could leave the companion folder.
        const auto status = fs::symlink_status(entry, ec);
        if (ec) return unexpected(cant("be read", entry, ec));
        const std::string key = prefix + utf8_of_path(entry.filename());
        if (fs::is_symlink(status))
            return unexpected(fmt::format("{} is a link; SKV doesn't follow it.", utf8_of_path(entry)));
        if (fs::is_directory(status)) {
            SKV_TRY(hash_into(entry, key + "/", hashes));
            continue;
        }
        // The marker lists the hashes of the other files and isn't a carried file, so counting it
        // would make each managed folder differ from both lists. Only the one at the top is
        // skipped; a file of that name in a subfolder has a prefixed key and is hashed.
        if (key == kCompanionMarkerName) continue;
        auto hash = hash_file(entry);
        if (!hash) return unexpected(hash.error());
        hashes[key] = std::move(*hash);
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops as if it were
    // done. This check keeps a partial listing from being taken for the whole folder.
    if (ec) return unexpected(cant("be read", folder, ec));
    return {};
}

// Changes are told from the reference's side. With the reference {a: 1, b: 2} and the folder {b:
// 3, c: 4}, the result is Missing a, Changed b, Added c: first the reference's names in sorted
// order, then the added ones.
std::vector<CompanionFileChange> difference(const std::map<std::string, std::string>& reference,
                                            const std::map<std::string, std::string>& folder) {
    std::vector<CompanionFileChange> changes;
    for (const auto& [name, hash] : reference) {
        auto found = folder.find(name);
        if (found == folder.end()) changes.push_back({CompanionFileChange::Kind::Missing, name});
        else if (found->second != hash) changes.push_back({CompanionFileChange::Kind::Changed, name});
    }
    for (const auto& [name, hash] : folder) {
        if (!reference.count(name)) changes.push_back({CompanionFileChange::Kind::Added, name});
    }
    return changes;
}

Result<void, std::string> write_companion_files(const fs::path& folder) {
    for (const auto& file : carried_companion_files()) {
        const fs::path path = folder / file.name;
        std::error_code ec;
        // Carried names may contain subfolders, so the parent is made for each file. This also
        // creates the top folder itself, which save_companion_copy relies on.
        fs::create_directories(path.parent_path(), ec);
        if (ec) return unexpected(cant("be written", path.parent_path(), ec));
        auto written = write_file_atomically(path, file.bytes);
        if (!written)
            return unexpected(fmt::format("{} can't be written: {}", utf8_of_path(path), written.error().reason));
    }
    return {};
}

// Pairs the carried version with the carried hashes, so it describes a folder truthfully only when
// that folder holds exactly the carried files. Both callers of write_marker see to that: one has
// just written them, the other has found the hashes equal.
Marker carried_marker() { return Marker{carried_companion_version(), expected_companion_hashes()}; }

Result<void, std::string> write_marker(const fs::path& folder) {
    auto written = write_companion_marker(folder, carried_marker());
    if (!written) {
        return unexpected(fmt::format("{} can't be written: {}", utf8_of_path(folder / kCompanionMarkerName),
                                      written.error().reason));
    }
    return {};
}

// Only a real folder is ever deleted here: a file or a link of that name is
// someone else's.
Result<void, std::string> clear_leftover_folder(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    // A missing path can show up as an error as well as in the status. It means there is nothing
    // to clear, so that one error is let through and the next check returns success.
    if (ec && ec != std::errc::no_such_file_or_directory) return unexpected(cant("be read", path, ec));
    if (!fs::exists(status)) return {};
    if (!fs::is_directory(status) || fs::is_symlink(status)) {
        return unexpected(fmt::format("{} isn't SKV's; it's left alone.", utf8_of_path(path)));
    }
    fs::remove_all(path, ec);
    if (ec) return unexpected(cant("be removed", path, ec));
    return {};
}

// Builds the complete new copy in a side folder and then swaps it in by renaming, so a failure
// while writing leaves the present companion untouched. It makes no backup and doesn't ask whose
// copy it replaces; sync_companion settles both before calling.
Result<void, std::string> install_companion(const fs::path& addons) {
    std::error_code ec;
    fs::create_directories(addons, ec);
    if (ec) return unexpected(cant("be created", addons, ec));
    const fs::path fresh = addons / kNewFolder;
    const fs::path old = addons / kOldFolder;
    const fs::path target = addons / kCompanionName;
    // Leftovers go first: files from an interrupted run would otherwise mix with the new copy, and
    // an existing old folder could block the rename that moves the current copy aside.
    SKV_TRY(clear_leftover_folder(fresh));
    SKV_TRY(clear_leftover_folder(old));
    fs::create_directory(fresh, ec);
    if (ec) return unexpected(cant("be created", fresh, ec));
    auto written = write_companion_files(fresh);
    // The marker is written before the swap, so the new folder appears under its final name with
    // its marker already in it. Without one, a later SKV with other files would take the copy for
    // a stranger's.
    if (written) written = write_marker(fresh);
    if (!written) {
        fs::remove_all(fresh, ec);
        return written;
    }
    const bool existed = fs::exists(target, ec);
    if (existed) {
        fs::rename(target, old, ec);
        if (ec) {
            // A separate error code for the cleanup keeps ec as the rename left it; the message
            // below needs the cause of that failure.
            std::error_code ignored;
            fs::remove_all(fresh, ignored);
            return unexpected(cant("be replaced", target, ec));
        }
    }
    fs::rename(fresh, target, ec);
    if (ec) {
        std::error_code ignored;
        // The former copy is already out of the way at this point, so it is moved back to leave
        // the client with the companion it had.
        if (existed) fs::rename(old, target, ignored);
        fs::remove_all(fresh, ignored);
        return unexpected(cant("be replaced", target, ec));
    }
    if (existed) {
        fs::remove_all(old, ec);
        // An error here comes after the new copy is in place. The caller sees a failure, but a
        // fresh report finds the folder up to date, and the next install or removal clears the old
        // folder.
        if (ec)
            return unexpected(fmt::format("The old copy in {} can't be removed: {}", utf8_of_path(old), ec.message()));
    }
    return {};
}

Result<void, std::string> copy_folder_tree(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return unexpected(cant("be created", target, ec));
    fs::directory_iterator it(source, ec);
    if (ec) return unexpected(cant("be read", source, ec));
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return unexpected(cant("be read", source, ec));
        const fs::path entry = it->path();
        const auto status = fs::symlink_status(entry, ec);
        if (!ec && fs::is_directory(status) && !fs::is_symlink(status)) {
            SKV_TRY(copy_folder_tree(entry, target / entry.filename()));
            continue;
        }
        // A link reaches this line too: copy_file copies the contents of a linked file and fails
        // on a link to a folder. In sync_companion and remove_companion a folder with links has
        // already been reported as Unmanageable, so no backup is started for it.
        fs::copy_file(entry, target / entry.filename(), fs::copy_options::overwrite_existing, ec);
        if (ec) return unexpected(cant("be backed up", entry, ec));
    }
    if (ec) return unexpected(cant("be read", source, ec));
    return {};
}

// Returns the path of the copied companion folder, not of the numbered folder around it. The
// source is only read.
Result<fs::path, std::string> back_up_companion(const fs::path& source, const fs::path& backups, std::string_view key,
                                                std::uint64_t seconds) {
    fs::path folder = backups / fmt::format("{}-{}", key, seconds);
    std::error_code ec;
    // An earlier backup is never written over. With the key abc and 100 seconds the names tried
    // are abc-100, abc-100-2, abc-100-3 and so on, until one is free.
    for (unsigned n = 2; fs::exists(fs::symlink_status(folder, ec)); ++n) {
        folder = backups / fmt::format("{}-{}-{}", key, seconds, n);
    }
    const fs::path copy = folder / kCompanionName;
    SKV_TRY(copy_folder_tree(source, copy));
    return copy;
}

const char* status_word(CompanionInstallStatus::Kind kind, bool modified) {
    using K = CompanionInstallStatus::Kind;
    switch (kind) {
        case K::UpToDate: return "Up to date";
        case K::OutOfDate: return "Out of date";
        case K::NewerThanApp: return "Newer than SKV";
        case K::NotOurs: return modified ? "Modified" : "Not SKV's copy";
        case K::NotInstalled: return "Not installed";
        case K::Unmanageable: return "Can't be managed";
    }
    // Reached only by a value outside the enumeration. The empty text is why companion_status
    // checks before it touches the first letter.
    return "";
}

void log_line(DevLog& log, bool error, std::string text) {
    push_dev_log(log, error ? DevLogCategory{DevLogCategory::LuaError{}} : DevLogCategory{DevLogCategory::Engine{}},
                 std::move(text));
}

// The message has to come without its full stop, since one is added here. The same text goes to
// the log and to the notice, where a later call replaces it.
void log_companion_change(CompanionManagerState& state, CompanionManagerContext& context, const std::string& message,
                          bool running) {
    std::string text = running
                           ? fmt::format("{}. The game is running there: /reload or log in again to load it.", message)
                           : fmt::format("{}.", message);
    log_line(context.dev_log, false, text);
    state.notice = std::move(text);
}

// An absent permission and one with version 0 both count as not granted, whatever the granted flag
// says.
bool managing(const CompanionManagerContext& context) {
    return context.permission && context.permission->version != 0 && context.permission->granted;
}

fs::path backups_folder(const CompanionManagerContext& context) { return context.data_folder / "companion_backups"; }

}  // namespace

// Gives each caller its own copy of a map computed at the first call. The keys are the carried
// names as they stand, so a file in a subfolder matches hash_into's key only if its name uses "/".
std::map<std::string, std::string> expected_companion_hashes() {
    // The carried files never change while the program runs.
    static const std::map<std::string, std::string> hashes = [] {
        std::map<std::string, std::string> computed;
        for (const auto& file : carried_companion_files()) computed[std::string(file.name)] = sha256_hex(file.bytes);
        return computed;
    }();
    return hashes;
}

Result<std::map<std::string, std::string>, std::string> hash_companion_folder(const fs::path& folder) {
    std::map<std::string, std::string> hashes;
    SKV_TRY(hash_into(folder, "", hashes));
    return hashes;
}

// Checks each existing step down to the companion folder and returns the AddOns path. That folder
// may not exist yet; install_companion creates it.
Result<fs::path, std::string> companion_addons_dir(const fs::path& client_folder) {
    std::error_code ec;
    // The root is resolved as well, so a client folder that is itself reached through a link still
    // matches its own subfolders in the comparison below.
    const fs::path root = fs::canonical(client_folder, ec);
    if (ec) return unexpected(cant("be read", client_folder, ec));
    fs::path path = client_folder;
    for (const char* name : {"Interface", "AddOns", "SKV_Companion"}) {
        path /= name;
        const auto status = fs::symlink_status(path, ec);
        if (ec && ec != std::errc::no_such_file_or_directory) return unexpected(cant("be read", path, ec));
        // Nothing can exist below a missing folder, so the rest needs no check. A client without
        // Interface passes here and isn't an error.
        if (!fs::exists(status)) break;
        if (fs::is_symlink(status)) {
            return unexpected(
                fmt::format("{} is a link to another folder; SKV doesn't write through it.", utf8_of_path(path)));
        }
        if (!fs::is_directory(status))
            return unexpected(fmt::format("{} is a file, not a folder.", utf8_of_path(path)));
        const fs::path resolved = fs::canonical(path, ec);
        if (ec) return unexpected(cant("be read", path, ec));
        // The link test sees only the last component of the path. Comparing the fully resolved
        // path with the resolved root confirms that the folder really lies inside the client.
        if (!starts_with_path(resolved, root)) {
            return unexpected(fmt::format("{} leads out of {}; SKV doesn't write there.", utf8_of_path(path),
                                          utf8_of_path(client_folder)));
        }
    }
    return client_folder / "Interface" / "AddOns";
}

namespace {

// The report on the companion folder in an AddOns folder that
// companion_addons_dir has accepted.
CompanionReport report_in_addons(const fs::path& addons) {
    using K = CompanionInstallStatus::Kind;
    CompanionReport report;
    const fs::path folder = addons / kCompanionName;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder, ec))) {
        report.status.kind = K::NotInstalled;
        return report;
    }
    auto hashes = hash_companion_folder(folder);
    if (!hashes) {
        report.status = {K::Unmanageable, false, {}, hashes.error()};
        return report;
    }
    // If the .toc can't be read the version stays unset. The status then comes from the hashes
    // alone, and the copy is never classed as newer.
    if (auto toc = read_text_file(folder / "SKV_Companion.toc")) report.installed_version = toc_version(*toc);
    const auto marker = read_companion_marker(folder);
    report.has_marker = marker.has_value();
    const auto expected = expected_companion_hashes();
    // The order of these tests matters. Files equal to the carried ones are up to date with or
    // without a marker. Otherwise the marker decides: if it lists exactly the present files,
    // nobody has touched them since it was written. If the marker has a: 1, b: 2 and the folder a:
    // 1, b: 9, the kind is NotOurs with modified set and one change, Changed b.
    if (*hashes == expected) {
        report.status.kind = K::UpToDate;
    } else if (!marker) {
        // With no marker there is no record of what was installed, so the differences are taken
        // against the carried files. The branch for modified copies compares with the marker
        // instead and so shows only what changed since installation.
        report.status = {K::NotOurs, false, difference(expected, *hashes), {}};
    } else if (*hashes == marker->files) {
        // An unknown version counts as not newer, so an untouched copy with a marker but no
        // readable version is OutOfDate and gets updated without a question.
        const bool newer =
            report.installed_version && is_newer_version(*report.installed_version, carried_companion_version());
        report.status.kind = newer ? K::NewerThanApp : K::OutOfDate;
    } else {
        report.status = {K::NotOurs, true, difference(marker->files, *hashes), {}};
    }
    return report;
}

}  // namespace

CompanionReport companion_install_report(const fs::path& client_folder) {
    auto addons = companion_addons_dir(client_folder);
    if (!addons) {
        CompanionReport report;
        report.status = {CompanionInstallStatus::Kind::Unmanageable, false, {}, addons.error()};
        return report;
    }
    return report_in_addons(*addons);
}

// Brings one client to the carried version where that loses nobody's work. Copies that are newer,
// modified or foreign are touched only with replace_allowed, and the returned path is filled only
// for Replaced.
Result<CompanionSyncOutcome, std::string> sync_companion(const fs::path& client_folder, const fs::path& backups,
                                                         std::string_view key, bool replace_allowed,
                                                         std::uint64_t seconds) {
    using K = CompanionInstallStatus::Kind;
    using O = CompanionSyncOutcome::Kind;
    auto addons = companion_addons_dir(client_folder);
    if (!addons) return unexpected(addons.error());
    const CompanionReport report = report_in_addons(*addons);
    const fs::path folder = *addons / kCompanionName;
    switch (report.status.kind) {
        case K::UpToDate:
            // The files already match, so a folder without a marker needs just that. Adoption lets
            // a later SKV recognise the copy as its own and update it.
            if (report.has_marker) return CompanionSyncOutcome{O::AlreadyCurrent, {}};
            SKV_TRY(write_marker(folder));
            return CompanionSyncOutcome{O::Adopted, {}};
        case K::OutOfDate: SKV_TRY(install_companion(*addons)); return CompanionSyncOutcome{O::Updated, {}};
        case K::NotInstalled: SKV_TRY(install_companion(*addons)); return CompanionSyncOutcome{O::Installed, {}};
        case K::Unmanageable: return unexpected(report.status.reason);
        case K::NewerThanApp:
        case K::NotOurs: {
            if (!replace_allowed) return CompanionSyncOutcome{O::LeftAlone, {}};
            // The backup has to succeed before the install starts, because install_companion
            // deletes the former copy once the new one is in place.
            auto backup = back_up_companion(folder, backups, key, seconds);
            if (!backup) return unexpected(backup.error());
            SKV_TRY(install_companion(*addons));
            return CompanionSyncOutcome{O::Replaced, *backup};
        }
    }
    return unexpected(std::string("unknown companion state"));
}

// Returns the backup's path, or an empty optional if none was made. Only a NotOurs copy is backed
// up; the other kinds match the carried files or their marker and are deleted outright. It also
// succeeds when nothing is installed.
Result<std::optional<fs::path>, std::string> remove_companion(const fs::path& client_folder, const fs::path& backups,
                                                              std::string_view key, std::uint64_t seconds) {
    using K = CompanionInstallStatus::Kind;
    auto addons = companion_addons_dir(client_folder);
    if (!addons) return unexpected(addons.error());
    const CompanionReport report = report_in_addons(*addons);
    if (report.status.kind == K::Unmanageable) return unexpected(report.status.reason);
    std::optional<fs::path> backup;
    if (report.status.kind == K::NotOurs) {
        auto made = back_up_companion(*addons / kCompanionName, backups, key, seconds);
        if (!made) return unexpected(made.error());
        backup = *made;
    }
    // The working folders go too, so nothing from an interrupted install stays in AddOns. Names
    // that don't exist are passed over.
    for (std::string_view name : {kCompanionName, kNewFolder, kOldFolder}) {
        SKV_TRY(clear_leftover_folder(*addons / name));
    }
    return backup;
}

// Writes the carried files without a marker and refuses any existing target, even a dangling link.
// If such a copy is put into a client's AddOns folder, its hashes match and sync_companion adopts
// it.
Result<fs::path, std::string> save_companion_copy(const fs::path& folder) {
    const fs::path target = folder / kCompanionName;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec)))
        return unexpected(fmt::format("{} is already there.", utf8_of_path(target)));
    SKV_TRY(write_companion_files(target));
    return target;
}

std::string companion_status_text(const CompanionInstallStatus& status) {
    return status_word(status.kind, status.modified);
}

// Lowers the first letter for use inside a sentence: "Not SKV's copy" becomes "not SKV's copy", as
// in the log line for a copy that was left alone.
std::string companion_status(const CompanionInstallStatus& status) {
    std::string text = companion_status_text(status);
    if (!text.empty()) text[0] = ascii::to_lower(text[0]);
    return text;
}

// A failed sync outranks the report, since the folder may look fine after it; then comes the
// reason for an unmanageable folder, and last the plain status word.
std::string format_client_companion_status(const ClientCompanionState& state) {
    const std::string name = client_display_name(state.key);
    if (state.sync_error) return fmt::format("{}: didn't sync ({})", name, *state.sync_error);
    if (state.report.status.kind == CompanionInstallStatus::Kind::Unmanageable) {
        return fmt::format("{}: {}", name, state.report.status.reason);
    }
    return fmt::format("{}: {}", name, companion_status_text(state.report.status));
}

// Looks only at the top level of the client folder. If it can't be listed, the answer is false,
// which merely drops the reload hint from the message.
bool client_is_running(const fs::path& client_folder) {
    std::error_code ec;
    for (fs::directory_iterator it(client_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = ascii::lowered(utf8_of_path(it->path().filename()));
        // Accepts names such as Wow.exe and WowClassic.exe in any case. Seven is the length of
        // "wow.exe", so the prefix and the ending can't overlap, and the length test also keeps
        // substr in range for short names.
        if (name.size() < 7 || name.rfind("wow", 0) != 0 || name.substr(name.size() - 4) != ".exe") continue;
        if (platform::executable_is_running(it->path())) return true;
    }
    return false;
}

// Finds the clients afresh and rebuilds the whole list, so clients that are gone drop out and
// earlier sync errors don't carry over. Without permission it only reports. One client's failure
// is kept in its entry and the pass goes on.
void manage_companion_installs(CompanionManagerState& state, CompanionManagerContext& context) {
    using O = CompanionSyncOutcome::Kind;
    const fs::path backups = backups_folder(context);
    const std::uint64_t seconds = unix_seconds_now();
    const bool manage = managing(context);
    std::vector<ClientCompanionState> clients;
    for (const auto& [key, folder] : find_installed_clients(install_root_of(context.install_path))) {
        const std::string name = client_display_name(key);
        ClientCompanionState entry{key, folder, companion_install_report(folder), std::nullopt, false};
        if (manage) {
            // This pass runs without a question to the user, so replacing is never allowed here;
            // install_companion_in_client is the way to replace such a copy.
            auto outcome = sync_companion(folder, backups, key, false, seconds);
            if (!outcome) {
                entry.sync_error = outcome.error();
                log_line(context.dev_log, true,
                         fmt::format("{} in {} wasn't synced: {}", kCompanionName, name, outcome.error()));
            } else if (outcome->kind == O::Installed || outcome->kind == O::Updated) {
                entry.game_running = client_is_running(folder);
                log_companion_change(state, context,
                                     fmt::format("{} {} {} in {} ({})",
                                                 outcome->kind == O::Installed ? "Installed" : "Updated",
                                                 kCompanionName, carried_companion_version(), name,
                                                 utf8_of_path(folder / "Interface" / "AddOns" / kCompanionName)),
                                     entry.game_running);
            } else if (outcome->kind == O::Adopted) {
                log_line(context.dev_log, false,
                         fmt::format("{} in {} is this SKV's; SKV manages it from now on.", kCompanionName, name));
            } else if (outcome->kind == O::LeftAlone) {
                log_line(
                    context.dev_log, false,
                    fmt::format("{} in {} is {}: SKV doesn't replace it without asking (Settings > Companion addon).",
                                kCompanionName, name, companion_status(entry.report.status)));
            }
            // The first report predates the sync. Reading again shows what is on disk now, after a
            // failed attempt as well.
            entry.report = companion_install_report(folder);
        }
        clients.push_back(std::move(entry));
    }
    state.clients = std::move(clients);
}

void set_companion_managed(CompanionManagerState& state, CompanionManagerContext& context, bool granted) {
    // A closed companion card stays closed for the run, answered or not.
    context.permission = Permission{granted, unix_seconds_now(), Permission::kCurrentVersion};
    state.stop_question_open = false;
    log_line(context.dev_log, false,
             granted ? fmt::format("SKV manages {} in your clients from now on.", kCompanionName)
                     : fmt::format("SKV doesn't write {} into your clients; it still reads what it recorded.",
                                   kCompanionName));
    // Runs after the permission is stored, so a yes installs at once and a no just refreshes the
    // reports.
    manage_companion_installs(state, context);
}

// Removes the companion from the clients in the current list, then withdraws the permission. A
// client whose removal fails gets its own line and doesn't stop the others.
void stop_managing_companion(CompanionManagerState& state, CompanionManagerContext& context) {
    const fs::path backups = backups_folder(context);
    // One time stamp serves all backups of this run; the client key in the folder name keeps them
    // apart.
    const std::uint64_t seconds = unix_seconds_now();
    std::vector<std::string> lines;
    const std::vector<ClientCompanionState> clients = state.clients;
    for (const auto& entry : clients) {
        if (entry.report.status.kind == CompanionInstallStatus::Kind::NotInstalled) continue;
        const std::string name = client_display_name(entry.key);
        auto removed = remove_companion(entry.client_folder, backups, entry.key, seconds);
        std::string line;
        if (!removed) line = fmt::format("{} in {} wasn't removed: {}", kCompanionName, name, removed.error());
        else if (*removed)
            line = fmt::format("Removed {} from {}; it wasn't SKV's, so a copy is in {}", kCompanionName, name,
                               utf8_of_path(**removed));
        else line = fmt::format("Removed {} from {}", kCompanionName, name);
        log_line(context.dev_log, false, fmt::format("{}. Its recordings in the WTF folder stay.", line));
        lines.push_back(std::move(line));
    }
    // The permission has to be withdrawn before the final pass. If it were still granted,
    // manage_companion_installs would install the companion again in the clients just cleared.
    context.permission = Permission{false, unix_seconds_now(), Permission::kCurrentVersion};
    state.stop_question_open = false;
    if (lines.empty()) {
        state.notice = "No client had the companion. SKV no longer manages it.";
    } else {
        std::string joined;
        // The lines carry no full stop of their own, so A and B join as "A; B" and the notice
        // reads "A; B. SKV no longer manages it."
        for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "; " : "") + lines[i];
        state.notice = fmt::format("{}. SKV no longer manages it.", joined);
    }
    manage_companion_installs(state, context);
}

// Handles a request for one client, and so may replace a newer or foreign copy after a backup. It
// does nothing without permission or when the key isn't in the list from the last pass.
void install_companion_in_client(CompanionManagerState& state, CompanionManagerContext& context, std::string_view key) {
    using O = CompanionSyncOutcome::Kind;
    if (!managing(context)) return;
    auto entry = std::find_if(state.clients.begin(), state.clients.end(), [&](const auto& c) { return c.key == key; });
    if (entry == state.clients.end()) return;
    const std::string name = client_display_name(key);
    auto outcome = sync_companion(entry->client_folder, backups_folder(context), key, true, unix_seconds_now());
    // The outcome is tested first because a failed sync has no kind to read. The search for a
    // running game is made only if files were replaced, since otherwise there is nothing to
    // reload.
    const bool running =
        outcome && (outcome->kind == O::Installed || outcome->kind == O::Updated || outcome->kind == O::Replaced) &&
        client_is_running(entry->client_folder);
    entry->report = companion_install_report(entry->client_folder);
    // Clears the error of an earlier attempt; the branch below sets it again if this one failed
    // too. Adopted and AlreadyCurrent match no branch, so they leave the notice as it was.
    entry->sync_error.reset();
    entry->game_running = running;
    if (!outcome) {
        entry->sync_error = outcome.error();
        state.notice = fmt::format("{}: {}", name, outcome.error());
        log_line(context.dev_log, true,
                 fmt::format("{} in {} wasn't synced: {}", kCompanionName, name, outcome.error()));
    } else if (outcome->kind == O::Replaced) {
        log_companion_change(state, context,
                             fmt::format("Replaced {} in {} with SKV's {}; the old copy is in {}", kCompanionName, name,
                                         carried_companion_version(), utf8_of_path(outcome->backup)),
                             running);
    } else if (outcome->kind == O::Installed || outcome->kind == O::Updated) {
        log_companion_change(state, context,
                             fmt::format("{} {} {} in {}", outcome->kind == O::Installed ? "Installed" : "Updated",
                                         kCompanionName, carried_companion_version(), name),
                             running);
    }
}

}  // namespace skv
