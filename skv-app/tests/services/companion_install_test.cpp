/*
 * Runs the companion addon's install, update, removal and status calls against a game folder made
 * up in a temporary directory, then checks the disk, the log and the notice. The manager calls
 * share a context, which refers to the fixture's permission and log, and a state, which receives
 * the clients found and the notice. Other tests call the sync, removal and report functions
 * directly on one client folder. A marker file in the addon folder, with a hash per file, lets a
 * later call tell an untouched copy from an edited one.
 */
#include "skv/app/companion/companion_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "skv/app/companion/companion_files.h"
#include "source_dir.h"
#include "temp_folder.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as stored, so byte comparisons hold on Windows too. A file that
// can't be opened reads as an empty string, so a match with non-empty text also shows that the
// file exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every file under a folder with its bytes and modification time, to show
// that a second run changed nothing.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const fs::path& root) {
    // The map sorts by relative path, so two snapshots compare equal whatever order the directory
    // iterator used. Folders get no entry: an empty folder left behind doesn't show up here.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), root).string()] = {read_file(entry.path()), entry.last_write_time()};
        }
    }
    return files;
}

// Gives each test a fresh game folder with one client, no companion and no permission. The
// permission optional starts empty, so a test that wants the manager to write has to call grant()
// or set_companion_managed() first.
class CompanionInstallTest : public ::testing::Test {
protected:
    // The build info lists two products, but only _retail_ gets a folder, and the tests count on
    // exactly one client in the state.
    CompanionInstallTest() : context{permission, folder.path() / "data", folder.path() / "install", log} {
        folder.write("install/.build.info",
                     "Branch!STRING:0|Active!DEC:1|Build Key!HEX:16|Version!STRING:0|Product!STRING:0\n"
                     "us|1|00ff00ff|12.0.5.64814|wow\nus|1|aabb|12.0.7.65000|wowt\n");
        fs::create_directories(folder.path() / "install" / "Data" / "config");
        // The AddOns folder exists from the start but the companion's own folder doesn't, so its
        // presence later shows that something was installed.
        fs::create_directories(retail() / "Interface" / "AddOns");
    }
    fs::path retail() const { return folder.path() / "install" / "_retail_"; }
    fs::path companion() const { return retail() / "Interface" / "AddOns" / "SKV_Companion"; }
    fs::path backups() const { return folder.path() / "data" / "companion_backups"; }
    // Assigns the optional that the context already refers to, so it takes effect although the
    // context was built earlier.
    void grant() { permission = Permission{true, 1, 1}; }
    // Puts the carried files in place without a marker, as a copy made by hand would be.
    // TempFolder::write gets paths relative to the temporary folder, hence the conversion.
    void write_carried(const fs::path& target) {
        for (const auto& file : carried_companion_files())
            folder.write(fs::relative(target / file.name, folder.path()), file.bytes);
    }
    // Returns the log texts in order, so one comparison covers their wording, number and sequence.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& entry : log.entries) out.push_back(entry.text);
        return out;
    }

    // Declared first, because the context's paths are built from it in the constructor's
    // initialiser list. It is also destroyed last.
    testing::TempFolder folder;
    std::optional<Permission> permission;
    DevLog log;
    // Has to stay below folder, permission and log, since members are initialised in declaration
    // order. It sees later changes to the last two: tests assign them after construction and read
    // them back after a call.
    CompanionManagerContext context;
    CompanionManagerState state;
};

// Ties the bytes built into the app to the addon folder in the source tree, so an edit to one
// without the other fails here.
TEST(CompanionFiles, CarriesTheRepositoryFilesByteForByte) {
    const fs::path source = skv::testing::source_dir() / "skv-app" / "companion_addon";
    std::vector<std::string> names;
    for (const auto& file : carried_companion_files()) {
        names.emplace_back(file.name);
        EXPECT_EQ(file.bytes, read_file(source / file.name)) << file.name;
    }
    // The list is in byte order, where capitals come before small letters: CVarDefaults.lua
    // precedes Characters.lua because V sorts before h. A new addon file needs an entry here at
    // its sorted place.
    EXPECT_EQ(names, (std::vector<std::string>{"Achievements.lua", "CVarDefaults.lua", "Characters.lua",
                                               "Collections.lua", "EngineValues.lua", "Envelope.lua", "KeyBindings.lua",
                                               "Recorder.lua", "SKV_Companion.toc", "UI.lua"}));
    // Other expectations in these tests spell out the same version, so a new version means
    // changing them together.
    EXPECT_EQ(carried_companion_version(), "0.15.0");
}

// The first run installs; the second gets a new state and log but the same folders, so it can know
// of the install only from the disk.
TEST_F(CompanionInstallTest, InstallsWithMarkerAndARestartChangesNothing) {
    grant();
    manage_companion_installs(state, context);
    ASSERT_EQ(state.clients.size(), 1u);
    EXPECT_EQ(state.clients[0].report.status.kind, CompanionInstallStatus::Kind::UpToDate);
    for (const auto& file : carried_companion_files()) EXPECT_EQ(read_file(companion() / file.name), file.bytes);

    const std::string marker = read_file(companion() / ".skv-managed");
    // rfind with position 0 matches only at the very start, so this is a prefix check. It fixes
    // the marker's indentation and key order, with the files sorted by name.
    EXPECT_EQ(marker.rfind("{\n  \"version\": \"0.15.0\",\n  \"files\": {\n    \"Achievements.lua\": \"", 0), 0u)
        << marker;
    EXPECT_NE(marker.back(), '\n');
    for (const auto& [name, hash] : expected_companion_hashes()) {
        // A hash is written as 64 lower-case hex digits, which is 32 bytes. Upper-case digits
        // would fail the next check.
        EXPECT_EQ(hash.size(), 64u);
        EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_NE(marker.find("\"" + name + "\": \"" + hash + "\""), std::string::npos);
    }
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0], "Installed SKV_Companion 0.15.0 in Retail (" + companion().string() + ").");
    EXPECT_EQ(state.notice, lines()[0]);

    const auto before = snapshot(folder.path() / "install");
    // Stands for the app after a restart: nothing carries over in memory except the permission.
    CompanionManagerState restarted;
    DevLog second_log;
    CompanionManagerContext again{permission, context.data_folder, context.install_path, second_log};
    manage_companion_installs(restarted, again);
    // Modification times are part of the snapshot, so rewriting a file with the same bytes would
    // fail as well.
    EXPECT_EQ(snapshot(folder.path() / "install"), before);
    EXPECT_TRUE(second_log.entries.empty());
    // The new copy is prepared under this name beside the real folder; none may be left once the
    // run is over.
    EXPECT_FALSE(fs::exists(retail() / "Interface" / "AddOns" / ".SKV_Companion.skv-new"));
}

// A run without permission still finds the client and judges its copy, so the status can be shown.
// Only the writing is held back.
TEST_F(CompanionInstallTest, WithoutPermissionNothingIsWritten) {
    manage_companion_installs(state, context);
    ASSERT_EQ(state.clients.size(), 1u);
    EXPECT_EQ(state.clients[0].report.status.kind, CompanionInstallStatus::Kind::NotInstalled);
    EXPECT_FALSE(fs::exists(companion()));
    EXPECT_EQ(format_client_companion_status(state.clients[0]), "Retail: Not installed");
}

// A copy with the carried bytes is taken over by adding the marker, and the log says so instead of
// reporting an install.
TEST_F(CompanionInstallTest, AdoptsAnUnmarkedCopyOfTheCarriedFiles) {
    grant();
    write_carried(companion());
    // The status is already UpToDate before the marker exists, so the status alone doesn't tell
    // whether a copy is managed.
    EXPECT_EQ(companion_install_report(retail()).status.kind, CompanionInstallStatus::Kind::UpToDate);
    manage_companion_installs(state, context);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"SKV_Companion in Retail is this SKV's; SKV manages it from now on."}));
    EXPECT_TRUE(fs::exists(companion() / ".skv-managed"));
}

TEST_F(CompanionInstallTest, ReportsChangedCopies) {
    using K = CompanionFileChange::Kind;
    // Starts from a marked copy, because changes can be listed only against the hashes that a
    // marker recorded.
    ASSERT_TRUE(sync_companion(retail(), backups(), "retail", false, 5));
    folder.write(fs::relative(companion() / "extra" / "note.txt", folder.path()), "mine");
    fs::remove(companion() / "UI.lua");
    folder.write(fs::relative(companion() / "Recorder.lua", folder.path()), "-- edited");
    auto report = companion_install_report(retail());
    EXPECT_EQ(report.status.kind, CompanionInstallStatus::Kind::NotOurs);
    EXPECT_TRUE(report.status.modified);
    EXPECT_EQ(companion_status_text(report.status), "Modified");
    // The changes come sorted by path, not by kind or by the order of the edits above: capitals
    // first, so extra/note.txt is last. Paths in subfolders use a forward slash.
    EXPECT_EQ(report.status.changes,
              (std::vector<CompanionFileChange>{
                  {K::Changed, "Recorder.lua"}, {K::Missing, "UI.lua"}, {K::Added, "extra/note.txt"}}));

    // Without the marker nothing shows that SKV wrote this copy, so the same files go from
    // modified to simply not SKV's.
    fs::remove(companion() / ".skv-managed");
    report = companion_install_report(retail());
    EXPECT_FALSE(report.status.modified);
    EXPECT_EQ(companion_status(report.status), "not SKV's copy");
}

TEST_F(CompanionInstallTest, LeavesForeignCopiesAloneUnlessAskedAndBacksThemUp) {
    grant();
    // The version equals the carried one but the file's bytes differ and there is no marker. The
    // version line alone must not make a copy count as SKV's.
    folder.write(fs::relative(companion() / "SKV_Companion.toc", folder.path()), "## Version: 0.15.0\n");
    manage_companion_installs(state, context);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"SKV_Companion in Retail is not SKV's copy: SKV doesn't replace it without "
                                        "asking (Settings > Companion addon)."}));
    EXPECT_EQ(read_file(companion() / "SKV_Companion.toc"), "## Version: 0.15.0\n");

    // With true the foreign copy is replaced, after it was moved or copied to a folder named from
    // the client and the time given: retail and 1760000000 make retail-1760000000.
    auto first = sync_companion(retail(), backups(), "retail", true, 1760000000);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->kind, CompanionSyncOutcome::Kind::Replaced);
    EXPECT_EQ(first->backup, backups() / "retail-1760000000" / "SKV_Companion");
    EXPECT_EQ(read_file(first->backup / "SKV_Companion.toc"), "## Version: 0.15.0\n");
    EXPECT_EQ(companion_install_report(retail()).status.kind, CompanionInstallStatus::Kind::UpToDate);

    // Makes the copy foreign again and replaces it at the same time value. The name is taken by
    // then, so the second backup gets the suffix -2 and the first one stays.
    folder.write(fs::relative(companion() / "SKV_Companion.toc", folder.path()), "## Version: 0.15.0\n");
    fs::remove(companion() / ".skv-managed");
    auto second = sync_companion(retail(), backups(), "retail", true, 1760000000);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->backup, backups() / "retail-1760000000-2" / "SKV_Companion");
}

TEST_F(CompanionInstallTest, NewerAndOlderMarkedCopies) {
    ASSERT_TRUE(sync_companion(retail(), backups(), "retail", false, 5));
    // Writes the toc first and hashes afterwards, so the marker agrees with the disk and the copy
    // counts as unmodified. The marker's own version stays "x" throughout, which shows that the
    // judgement goes by the toc. ASSERT_TRUE in here leaves only the lambda.
    auto marked_copy = [&](std::string_view toc) {
        folder.write(fs::relative(companion() / "SKV_Companion.toc", folder.path()), toc);
        Marker marker{"x", *hash_companion_folder(companion())};
        ASSERT_TRUE(write_companion_marker(companion(), marker));
    };
    // Against the carried 0.15.0, 0.16.0 is newer and 0.14.2 is out of date. A toc without a
    // version line counts as out of date too, so it can be updated.
    marked_copy("## Version: 0.16.0\n");
    EXPECT_EQ(companion_install_report(retail()).status.kind, CompanionInstallStatus::Kind::NewerThanApp);
    marked_copy("## Version: 0.14.2\n");
    EXPECT_EQ(companion_install_report(retail()).status.kind, CompanionInstallStatus::Kind::OutOfDate);
    marked_copy("## Title: none\n");
    EXPECT_EQ(companion_install_report(retail()).status.kind, CompanionInstallStatus::Kind::OutOfDate);
    // False is enough here: an unmodified marked copy is updated without the explicit consent that
    // a foreign one needs.
    auto updated = sync_companion(retail(), backups(), "retail", false, 5);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->kind, CompanionSyncOutcome::Kind::Updated);
    EXPECT_EQ(companion_install_report(retail()).status.kind, CompanionInstallStatus::Kind::UpToDate);
}

TEST_F(CompanionInstallTest, NeverWritesThroughLinksOrTouchesAForeignSwapFile) {
#ifdef _WIN32
    GTEST_SKIP() << "A folder link needs a privilege that Wine and most Windows accounts lack.";
#endif
    const fs::path elsewhere = folder.path() / "elsewhere";
    fs::create_directories(elsewhere / "AddOns");
    // Swaps the real Interface folder for a link, so any write below it would land in elsewhere.
    fs::remove_all(retail() / "Interface");
    fs::create_directory_symlink(elsewhere, retail() / "Interface");
    auto report = companion_install_report(retail());
    EXPECT_EQ(report.status.kind, CompanionInstallStatus::Kind::Unmanageable);
    EXPECT_EQ(report.status.reason,
              (retail() / "Interface").string() + " is a link to another folder; SKV doesn't write through it.");
    // Even with true, which replaces foreign copies, a link in the path makes the call fail. The
    // empty folder behind the link then shows that neither call wrote there.
    EXPECT_FALSE(sync_companion(retail(), backups(), "retail", true, 5));
    EXPECT_FALSE(remove_companion(retail(), backups(), "retail", 5));
    EXPECT_TRUE(fs::is_empty(elsewhere / "AddOns"));

    // Removes the link itself and leaves its target, which the later steps use again.
    fs::remove(retail() / "Interface");
    const fs::path addons = retail() / "Interface" / "AddOns";
    fs::create_directories(addons);
    // A user's file sits under the name that the swap needs. The install has to give up with an
    // error instead of clearing the way.
    folder.write(fs::relative(addons / ".SKV_Companion.skv-new", folder.path()), "user's file");
    auto blocked = sync_companion(retail(), backups(), "retail", false, 5);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error(), (addons / ".SKV_Companion.skv-new").string() + " isn't SKV's; it's left alone.");
    EXPECT_EQ(read_file(addons / ".SKV_Companion.skv-new"), "user's file");

    // Removal keeps to the same rule: the user's file and a link stay.
    fs::remove(addons / ".SKV_Companion.skv-new");
    ASSERT_TRUE(sync_companion(retail(), backups(), "retail", false, 5));
    folder.write(fs::relative(elsewhere / "keep.txt", folder.path()), "keep");
    fs::create_directory_symlink(elsewhere, addons / ".SKV_Companion.skv-old");
    // The call reports failure because of the link under the old-copy name, yet the companion
    // folder itself is gone by then. A caller can't take an error to mean that nothing changed.
    auto removed = remove_companion(retail(), backups(), "retail", 5);
    ASSERT_FALSE(removed);
    EXPECT_FALSE(fs::exists(addons / "SKV_Companion"));
    EXPECT_EQ(read_file(elsewhere / "keep.txt"), "keep");

    const fs::path hashed = folder.path() / "hashed";
    fs::create_directories(hashed);
    // The link points to an ordinary readable file, and hashing still fails as a whole instead of
    // leaving that entry out.
    fs::create_symlink(elsewhere / "keep.txt", hashed / "link.lua");
    auto hashes = hash_companion_folder(hashed);
    ASSERT_FALSE(hashes);
    EXPECT_EQ(hashes.error(), (hashed / "link.lua").string() + " is a link; SKV doesn't follow it.");
}

TEST_F(CompanionInstallTest, StoppingRemovesAndWithdraws) {
    grant();
    manage_companion_installs(state, context);
    // Drops the install line, so index 0 below is the removal's. The context refers to this same
    // object and goes on logging into it.
    log = DevLog{};
    stop_managing_companion(state, context);
    EXPECT_FALSE(fs::exists(companion()));
    // Withdrawing keeps the permission record with granted set to false; it doesn't empty the
    // optional, which would look like a question never answered.
    ASSERT_TRUE(permission.has_value());
    EXPECT_FALSE(permission->granted);
    EXPECT_EQ(permission->version, 1u);
    EXPECT_EQ(lines().at(0), "Removed SKV_Companion from Retail. Its recordings in the WTF folder stay.");
    EXPECT_EQ(state.notice, "Removed SKV_Companion from Retail. SKV no longer manages it.");

    // A second stop finds nothing to remove and still succeeds, with a notice of its own.
    stop_managing_companion(state, context);
    EXPECT_EQ(state.notice, "No client had the companion. SKV no longer manages it.");
}

TEST_F(CompanionInstallTest, PermissionAndFixInOneClient) {
    set_companion_managed(state, context, false);
    EXPECT_EQ(lines().at(0), "SKV doesn't write SKV_Companion into your clients; it still reads what it recorded.");
    EXPECT_FALSE(fs::exists(companion()));
    // Writing one file also creates the companion folder, which makes it a foreign copy without a
    // marker.
    folder.write(fs::relative(companion() / "UI.lua", folder.path()), "-- someone else's");
    // Without permission even the explicit request for one client leaves the files as they are.
    install_companion_in_client(state, context, "retail");
    EXPECT_EQ(read_file(companion() / "UI.lua"), "-- someone else's");

    // Giving permission runs the manager at once, which fills state.clients, but a foreign copy
    // still waits for the per-client request below.
    set_companion_managed(state, context, true);
    EXPECT_EQ(state.clients.at(0).report.status.kind, CompanionInstallStatus::Kind::NotOurs);
    install_companion_in_client(state, context, "retail");
    EXPECT_EQ(state.clients.at(0).report.status.kind, CompanionInstallStatus::Kind::UpToDate);
    ASSERT_TRUE(state.notice.has_value());
    // Only the start is compared, since the path of the backup follows.
    EXPECT_EQ(state.notice->rfind("Replaced SKV_Companion in Retail with SKV's 0.15.0; the old copy is in ", 0), 0u);
}

// The saved copy goes into a SKV_Companion folder below the target, which need not exist before.
// It carries no marker, and a second save fails instead of overwriting.
TEST_F(CompanionInstallTest, SavesACopyOnce) {
    const fs::path target = folder.path() / "copy";
    auto saved = save_companion_copy(target);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, target / "SKV_Companion");
    EXPECT_FALSE(fs::exists(*saved / ".skv-managed"));
    auto again = save_companion_copy(target);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), (target / "SKV_Companion").string() + " is already there.");
}

TEST_F(CompanionInstallTest, RunningCheckNeverOpensTheExecutable) {
    folder.write("install/_retail_/Wow.exe", "MZ");
    // Takes away the write and execute bits, so the check has to answer without needing either.
    fs::permissions(retail() / "Wow.exe", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(client_is_running(retail()));
    EXPECT_EQ(read_file(retail() / "Wow.exe"), "MZ");
}

TEST_F(CompanionInstallTest, AnInstallWhileTheGameRunsSaysSo) {
#ifdef _WIN32
    GTEST_SKIP() << "The test starts the game as a POSIX shell with the executable as its argument.";
#else
    grant();
    const fs::path game = retail() / "Wow.exe";
    folder.write("install/_retail_/Wow.exe", "MZ");
    // The game runs under a compatibility layer here: the executable is an
    // argument of the running process.
    const std::string game_path = game.string();
    // With -c, the argument after the command text becomes the shell's $0. The path thus appears
    // on the command line while the file itself is never run.
    char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), const_cast<char*>("sleep 20"),
                    const_cast<char*>(game_path.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ), 0);
    // The child shows its new command line only once it has started the
    // shell; until then it is a copy of this process.
    bool running = false;
    // Up to 500 tries with 10 ms between them wait about five seconds, well within the child's 20
    // seconds of sleep.
    for (int tries = 0; tries < 500 && !running; ++tries) {
        running = client_is_running(retail());
        if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // EXPECT lets the test go on after a failure, so the child is still killed and reaped. The
    // ASSERT comes only after that, for the same reason.
    EXPECT_TRUE(running);
    manage_companion_installs(state, context);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_EQ(state.clients.size(), 1u);
    EXPECT_TRUE(state.clients[0].game_running);
    // A running game doesn't hold back the install; it only adds the sentence on reloading.
    EXPECT_EQ(lines().at(0), "Installed SKV_Companion 0.15.0 in Retail (" + companion().string() +
                                 "). The game is running there: /reload or log in again to load it.");
    // waitpid has reaped the child, so no process entry is left to match.
    EXPECT_FALSE(client_is_running(retail()));
#endif
}

}  // namespace
}  // namespace skv
