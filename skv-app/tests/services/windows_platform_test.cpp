// The Windows halves of the platform layer against the system itself; the
// POSIX halves have tests of their own beside the services that use them.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "platform/console.h"
#include "platform/credential_vault.h"
#include "platform/failure_box.h"
#include "platform/file_watcher.h"
#include "platform/loopback_socket.h"
#include "platform/named_marker.h"
#include "platform/private_file.h"
#include "platform/system_random.h"
#include "platform/user_data_folder.h"
#include "skv/app/settings/data_folder.h"
#include "skv/core/utf8_path.h"
#include "test_support.h"

namespace skv::platform {
namespace {

namespace fs = std::filesystem;

TEST(WindowsPlatform, NamedMutexIsSeenOnceCreated) {
    const std::string name = "SKV.Test.Marker." + std::to_string(GetCurrentProcessId());
    EXPECT_FALSE(NamedMarker::exists(name));
    ASSERT_TRUE(NamedMarker::create(name));
    EXPECT_TRUE(NamedMarker::exists(name));
    // A second holder is no error.
    EXPECT_TRUE(NamedMarker::create(name));
    EXPECT_FALSE(NamedMarker::create("SKV\\Test"));
}

TEST(WindowsPlatform, CredentialManagerKeepsBytesUnderTheTarget) {
    auto vault = open_system_keyring();
    ASSERT_TRUE(vault) << vault.error();
    const std::string target = "Skarvel/test-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE((*vault)->remove(target));
    auto nothing = (*vault)->read(target);
    ASSERT_TRUE(nothing) << nothing.error();
    EXPECT_FALSE(nothing->has_value());

    const std::string secret = "sk-\xC3\x9C-key";
    ASSERT_TRUE((*vault)->write(target, secret));
    ASSERT_TRUE((*vault)->write(target, secret + "2"));
    auto found = (*vault)->read(target);
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ(**found, secret + "2");

    ASSERT_TRUE((*vault)->remove(target));
    EXPECT_TRUE((*vault)->remove(target));
    auto gone = (*vault)->read(target);
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->has_value());
}

TEST(WindowsPlatform, PrivateFileReplacesTheTarget) {
    test::TempDir dir;
    const fs::path target = dir / "keys \xC3\x9C.json";
    ASSERT_TRUE(write_private_file(target, "first"));
    ASSERT_TRUE(write_private_file(target, "second"));
    EXPECT_EQ(test::read_file(target), "second");
    EXPECT_FALSE(fs::exists(dir / "keys \xC3\x9C.json.tmp"));
}

TEST(WindowsPlatform, DataFolderIsReadAsUtf16) {
    const wchar_t* before = _wgetenv(L"APPDATA");
    const std::wstring kept = before != nullptr ? before : L"";
    ASSERT_EQ(_wputenv_s(L"APPDATA", L"C:\\Users\\J\u00FCrgen\\AppData\\Roaming"), 0);
    const auto root = user_data_root();
    _wputenv_s(L"APPDATA", kept.c_str());
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(utf8_of_path(*root), "C:\\Users\\J\xC3\xBCrgen\\AppData\\Roaming");

    ASSERT_EQ(_wputenv_s(L"SKV_TEST_FOLDER", L"C:\\J\u00FCrgen \u65E5\u672C\\SKV"), 0);
    const auto named = folder_from_environment("SKV_TEST_FOLDER");
    _wputenv_s(L"SKV_TEST_FOLDER", L"");
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(utf8_of_path(*named), "C:\\J\xC3\xBCrgen \xE6\x97\xA5\xE6\x9C\xAC\\SKV");
    EXPECT_FALSE(folder_from_environment("SKV_TEST_FOLDER").has_value());
}

// The compiled-chunk cache stays on the machine (LOCALAPPDATA, not the
// roaming APPDATA), but a run in a chosen data folder keeps it there.
TEST(WindowsPlatform, CacheOfTheUsersDataFolderIsLocal) {
    const auto kept = [](const wchar_t* name) {
        const wchar_t* value = _wgetenv(name);
        return std::wstring(value != nullptr ? value : L"");
    };
    const std::wstring appdata = kept(L"APPDATA");
    const std::wstring local = kept(L"LOCALAPPDATA");
    ASSERT_EQ(_wputenv_s(L"APPDATA", L"C:\\Users\\J\u00FCrgen\\AppData\\Roaming"), 0);
    ASSERT_EQ(_wputenv_s(L"LOCALAPPDATA", L"C:\\Users\\J\u00FCrgen\\AppData\\Local"), 0);
    const fs::path users = resolve_cache_dir(*user_data_root() / "SKV");
    const fs::path chosen = resolve_cache_dir(fs::path(L"D:\\sandbox"));
    _wputenv_s(L"APPDATA", appdata.c_str());
    _wputenv_s(L"LOCALAPPDATA", local.c_str());
    EXPECT_EQ(utf8_of_path(users), "C:\\Users\\J\xC3\xBCrgen\\AppData\\Local\\SKV");
    EXPECT_EQ(utf8_of_path(chosen), "D:\\sandbox");
}

// The program writes UTF-8; a console left on its OEM code page would show
// "gr\xC3\xBC\xC3\x9Ft" as "gr├╝├ƒt".
TEST(WindowsPlatform, TheConsoleShowsTheProgramsUtf8) {
    if (!AllocConsole()) GTEST_SKIP() << "No console could be made for the test.";
    ASSERT_TRUE(SetConsoleOutputCP(850));
    show_utf8_on_the_console();
    EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    FreeConsole();
}

// A console can also come as the standard handles themselves (a console
// program's child, Wine's start of any program): it shows UTF-8 too.
TEST(WindowsPlatform, AConsoleHandedDownShowsTheProgramsUtf8) {
    const bool made = AllocConsole() != 0;
    if (!made && GetConsoleOutputCP() == 0) GTEST_SKIP() << "No console could be made for the test.";
    const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE before[3];
    for (int i = 0; i < 3; ++i) before[i] = GetStdHandle(which[i]);
    const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(input, INVALID_HANDLE_VALUE);
    ASSERT_NE(output, INVALID_HANDLE_VALUE);
    SetStdHandle(STD_INPUT_HANDLE, input);
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    SetStdHandle(STD_ERROR_HANDLE, output);
    const UINT page = GetConsoleOutputCP();
    ASSERT_TRUE(SetConsoleOutputCP(437));
    attach_parent_console();
    EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    SetConsoleOutputCP(page);
    for (int i = 0; i < 3; ++i) SetStdHandle(which[i], before[i]);
    CloseHandle(input);
    CloseHandle(output);
    if (made) FreeConsole();
}

// The install builder beside the tests: SKV_BINARY_DIR when CTest gives it;
// else the build folder above this test program's own folder.
fs::path install_builder() {
    wchar_t self[32768];
    if (GetModuleFileNameW(nullptr, self, 32768) == 0) return {};
    fs::path build = fs::path(self).parent_path().parent_path();
    if (const auto given = folder_from_environment("SKV_BINARY_DIR")) build = *given;
    return build / "bin" / "skv-casc-build.exe";
}

// The install builder takes its two folders in UTF-8, as it takes its
// options: a user's folder often has characters outside the ANSI code page.
TEST(WindowsPlatform, InstallBuilderTakesFoldersOfAnyName) {
    const fs::path builder = install_builder();
    if (!fs::is_regular_file(builder)) GTEST_SKIP() << utf8_of_path(builder) << " isn't built.";
    test::TempDir dir;
    const fs::path folder = dir.path() / path_from_utf8("\xC3\x9C \xE6\x97\xA5\xE6\x9C\xAC");
    fs::create_directories(folder / "src" / "Interface");
    test::write_file(folder / "src" / "Interface" / "a.lua", "x = 1\n");
    const ChildOutcome outcome =
        run_child(utf8_of_path(builder), {utf8_of_path(folder / "src"), utf8_of_path(folder / "out")}, std::nullopt);
    ASSERT_EQ(outcome.start, ChildOutcome::Start::Started) << outcome.start_error;
    EXPECT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
    EXPECT_TRUE(fs::is_regular_file(folder / "out" / ".build.info"));
}

// An install on a drive that isn't there: the builder says it couldn't make
// the folder, and why, rather than that it failed to read it.
TEST(WindowsPlatform, InstallBuilderSaysTheDriveOfItsOutputIsMissing) {
    const fs::path builder = install_builder();
    if (!fs::is_regular_file(builder)) GTEST_SKIP() << utf8_of_path(builder) << " isn't built.";
    std::string drive;
    for (char letter = 'Q'; letter <= 'Y' && drive.empty(); ++letter) {
        std::error_code ec;
        if (!fs::exists(fs::path(std::string(1, letter) + ":\\"), ec)) drive = std::string(1, letter) + ":";
    }
    if (drive.empty()) GTEST_SKIP() << "Every drive from Q: to Y: is there.";
    test::TempDir dir;
    test::write_file(dir / "src" / "Interface" / "a.lua", "x = 1\n");
    const ChildOutcome outcome =
        run_child(utf8_of_path(builder), {utf8_of_path(dir / "src"), drive + "\\wow"}, std::nullopt);
    ASSERT_EQ(outcome.start, ChildOutcome::Start::Started) << outcome.start_error;
    EXPECT_EQ(outcome.exit_code, 1);
    // The C runtime's text streams end a line in a carriage return and a line feed.
    EXPECT_EQ(outcome.err, "Couldn't make the folder '" + drive + "\\wow\\_retail_\\Interface\\AddOns': the drive " +
                               drive + " doesn't exist\r\n");
}

// A double-clicked program has no standard error handle at all; what a
// parent hands down, a file or NUL included, is a stream its reader chose.
TEST(WindowsPlatform, StandardErrorIsMissingOnlyWithoutAHandle) {
    const HANDLE kept = GetStdHandle(STD_ERROR_HANDLE);
    test::TempDir dir;
    const HANDLE file = CreateFileW((dir.path() / "err.txt").wstring().c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const HANDLE nul =
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(nul, INVALID_HANDLE_VALUE);
    struct Case {
        const char* name;
        HANDLE handle;
        ErrorStream stream;
    };
    const Case cases[] = {
        {"no handle", nullptr, ErrorStream::Missing},
        {"an invalid handle", INVALID_HANDLE_VALUE, ErrorStream::Missing},
        {"a file", file, ErrorStream::HandedDown},
        {"NUL", nul, ErrorStream::HandedDown},
    };
    for (const Case& c : cases) {
        SetStdHandle(STD_ERROR_HANDLE, c.handle);
        const ErrorStream stream = standard_error_stream();
        SetStdHandle(STD_ERROR_HANDLE, kept);
        EXPECT_EQ(stream, c.stream) << c.name;
    }
    CloseHandle(file);
    CloseHandle(nul);
}

TEST(WindowsPlatform, ChildGetsEachArgumentWhole) {
    // cmd.exe reads its own command line, so a program of the C runtime
    // echoes the arguments back: the test binary lists its gtest flags.
    wchar_t program[32768];
    ASSERT_GT(GetModuleFileNameW(nullptr, program, 32768), 0u);
    const ChildOutcome outcome =
        run_child(utf8_of_wide(program), {"--gtest_list_tests", "--gtest_filter=WindowsPlatform.Child*"}, std::nullopt);
    ASSERT_EQ(outcome.start, ChildOutcome::Start::Started) << outcome.start_error;
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_NE(outcome.out.find("ChildGetsEachArgumentWhole"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("NamedMutex"), std::string::npos) << outcome.out;

    const ChildOutcome missing = run_child("skv-no-such-program-here", {}, std::nullopt);
    EXPECT_EQ(missing.start, ChildOutcome::Start::NotFound);
}

TEST(WindowsPlatform, WatcherSeesAFileCreatedBelowTheFolder) {
    test::TempDir dir;
    std::mutex mutex;
    std::condition_variable seen;
    bool found = false;
    auto watch = watch_folder_recursively(dir.path(), [&](const Result<FileChange, std::string>& change) {
        if (!change) return;
        for (const fs::path& path : change->paths) {
            if (path.filename() == "Addon.lua") {
                std::lock_guard lock(mutex);
                found = true;
                seen.notify_all();
            }
        }
    });
    ASSERT_TRUE(watch) << watch.error();
    // The folder comes after the watch: Wine's watch covers only folders
    // made while it runs, where Windows' covers the whole tree.
    fs::create_directories(dir / "sub");
    test::write_file(dir / "sub" / "Addon.lua", "print(1)");
    std::unique_lock lock(mutex);
    EXPECT_TRUE(seen.wait_for(lock, std::chrono::seconds(30), [&] { return found; }));
}

TEST(WindowsPlatform, ListenerShutDownWakesABlockedAccept) {
    auto listener = LoopbackListener::open();
    ASSERT_TRUE(listener) << listener.error();
    auto client = connect_loopback(listener->port());
    ASSERT_TRUE(client) << client.error().text;
    auto server = listener->accept();
    ASSERT_TRUE(server) << server.error();
    ASSERT_TRUE(client->write_all("ping\n"));
    char buffer[16];
    auto got = server->read_some(buffer, sizeof buffer, std::chrono::steady_clock::now() + std::chrono::seconds(30));
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(buffer, *got), "ping\n");

    std::thread accepting([&] { EXPECT_FALSE(listener->accept()); });
    listener->shut_down();
    accepting.join();
}

TEST(WindowsPlatform, StreamShutDownWakesAReadOnItsDuplicate) {
    auto listener = LoopbackListener::open();
    ASSERT_TRUE(listener) << listener.error();
    auto client = connect_loopback(listener->port());
    ASSERT_TRUE(client) << client.error().text;
    auto server = listener->accept();
    ASSERT_TRUE(server) << server.error();
    auto reader = server->duplicate();
    ASSERT_TRUE(reader) << reader.error();

    std::thread reading([&] {
        char buffer[16];
        // Ends with the stream's end or an error; either way it returns.
        auto got = reader->read_some(buffer, sizeof buffer);
        if (got) {
            EXPECT_EQ(*got, 0u);
        }
    });
    // The read is under way (or about to be) when the stream shuts down;
    // either way it must come back.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server->shut_down();
    reading.join();
}

TEST(WindowsPlatform, SystemRandomFillsTheBuffer) {
    unsigned char bytes[64] = {};
    ASSERT_TRUE(fill_system_random(bytes, sizeof bytes));
    int zeros = 0;
    for (unsigned char byte : bytes) zeros += byte == 0 ? 1 : 0;
    EXPECT_LT(zeros, 16);
}

}  // namespace
}  // namespace skv::platform

#endif
