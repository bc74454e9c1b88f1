#include "skv/app/devlog/crash_state.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>

#include "skv/core/fatal.h"
#include "test_environment.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

TEST(CrashState, ShortensLongLinesByCharacters) {
    reset_crash_state();
    // "[t] " is four characters: 396 more make exactly 400.
    remember_log_line_for_crash("t", std::string(396, 'a'));
    remember_log_line_for_crash("t", std::string(397, 'a'));
    std::string wide;
    for (int i = 0; i < 500; ++i) wide += "é";
    remember_log_line_for_crash("t", wide);
    const auto lines = crash_state_snapshot().recent_lines;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[t] " + std::string(396, 'a'));
    EXPECT_EQ(lines[1], "[t] " + std::string(396, 'a') + "…");
    std::string kept;
    for (int i = 0; i < 396; ++i) kept += "é";
    EXPECT_EQ(lines[2], "[t] " + kept + "…");
}

TEST(CrashState, KeepsTheLastFortyLines) {
    reset_crash_state();
    for (int i = 1; i <= 41; ++i) remember_log_line_for_crash("t", std::to_string(i));
    const auto lines = crash_state_snapshot().recent_lines;
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines.front(), "[t] 2");
    EXPECT_EQ(lines.back(), "[t] 41");
}

TEST(CrashFile, ContentFollowsTheFixedLayout) {
    CrashStateSnapshot state{std::nullopt, "packaging", "", {"[t] one", "[t] two"}};
    CrashInfo info{"first\r\nsecond", "", "", "frame 1\nframe 2  \n\n", 0};
    EXPECT_EQ(format_crash_file(info, state),
              "SKV panicked: first\n\n"
              "Message: first\r\nsecond\n"
              "Location: unknown\n"
              "Thread: unnamed\n"
              "SKV version: 0.15.0\n"
              "Client target: none mounted\n"
              "Doing: packaging\n"
              "\nBacktrace:\nframe 1\nframe 2"
              "\n\nThe last 2 dev log rows:\n[t] one\n[t] two\n");
    EXPECT_EQ(crash_file_stamp(1700000000), "20231114-221320");
}

TEST(CrashFile, SameSecondCrashesGetNumberedNames) {
    TempDir dir;
    reset_crash_state();
    install_crash_hook(dir.path());
    CrashInfo info{"boom", "main.cpp:1:1", "main", "", 1700000000};
    write_crash_file(info);
    write_crash_file(info);
    write_crash_file(info);
    EXPECT_TRUE(fs::is_regular_file(dir / "crash" / "20231114-221320.txt"));
    EXPECT_TRUE(fs::is_regular_file(dir / "crash" / "20231114-221320-2.txt"));
    EXPECT_TRUE(fs::is_regular_file(dir / "crash" / "20231114-221320-3.txt"));
    reset_crash_state();
}

TEST(CrashFile, NothingIsWrittenBeforeTheDataFolderIsKnown) {
    TempDir dir;
    reset_crash_state();
    const fs::path old = fs::current_path();
    fs::current_path(dir.path());
    write_crash_file(CrashInfo{"boom", "", "", "", 0});
    fs::current_path(old);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// On Windows a death test's statement runs in a new process that starts the
// test over, where a new TempDir would be another folder: the folder the
// crash file goes to is handed down through the environment.
class CrashTestFolder {
public:
    CrashTestFolder() {
        if (const char* handed = std::getenv(kVariable); handed != nullptr && *handed != '\0') {
            path_ = handed;
            return;
        }
        own_.emplace();
        path_ = own_->path();
        test::set_environment(kVariable, path_.string());
    }
    ~CrashTestFolder() {
        if (own_) test::clear_environment(kVariable);
    }
    CrashTestFolder(const CrashTestFolder&) = delete;
    CrashTestFolder& operator=(const CrashTestFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    static constexpr const char* kVariable = "SKV_CRASH_TEST_FOLDER";
    std::optional<TempDir> own_;
    fs::path path_;
};

TEST(CrashFileDeathTest, FatalErrorWritesTheCrashFile) {
    const CrashTestFolder crash_test_folder;
    const fs::path& folder = crash_test_folder.path();
    EXPECT_DEATH(
        {
            install_crash_hook(folder);
            set_crash_activity("running --run-tests");
            remember_log_line_for_crash("10:00:00.000", "last line");
            fatal("the store lock is poisoned");
        },
        "the store lock is poisoned");
    const auto file = latest_unhandled_crash_file(folder / "crash");
    ASSERT_TRUE(file.has_value());
    const std::string text = test::read_file(*file);
    EXPECT_EQ(crash_file_headline(*file), "SKV panicked: the store lock is poisoned");
    EXPECT_NE(text.find("Location: " + std::string(__FILE__) + ":"), std::string::npos) << text;
    // The abort that follows the fatal error writes no second file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "crash"), fs::directory_iterator()), 1);
    EXPECT_NE(text.find("Doing: running --run-tests\n"), std::string::npos);
    EXPECT_NE(text.find("The last 1 dev log rows:\n[10:00:00.000] last line\n"), std::string::npos);
}

TEST(CrashFile, StampsAreUtcCalendarTimes) {
    const struct {
        std::uint64_t unix_time;
        const char* stamp;
    } cases[] = {
        {0, "19700101-000000"},
        {951782400, "20000229-000000"},
        {1709251199, "20240229-235959"},
        {4107542400, "21000301-000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(crash_file_stamp(c.unix_time), c.stamp) << c.unix_time;
}

// The state a fault's crash file is checked against.
void prepare_crash_state_for_fault(const fs::path& folder) {
    reset_crash_state();
    install_crash_hook(folder);
    set_crash_client("wow_classic");
    remember_log_line_for_crash("10:00:00.000", "last line");
}

// A fault's crash file: one file, its headline, where the fault was, the
// state prepared above, the stack and the dev log after it.
void expect_fault_crash_file(const fs::path& crash_folder, const std::string& headline) {
    const auto file = latest_unhandled_crash_file(crash_folder);
    ASSERT_TRUE(file.has_value()) << headline;
    const std::string text = test::read_file(*file);
    EXPECT_EQ(crash_file_headline(*file), headline);
    EXPECT_NE(text.find("\nLocation: "), std::string::npos) << text;
    EXPECT_EQ(text.find("\nLocation: unknown"), std::string::npos) << text;
    EXPECT_NE(text.find("Client target: wow_classic\nDoing: starting\n\nBacktrace:\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\nThe last 1 dev log rows:\n[10:00:00.000] last line\n")) << text;
    EXPECT_EQ(std::distance(fs::directory_iterator(crash_folder), fs::directory_iterator()), 1) << headline;
}

#ifdef _WIN32
TEST(CrashFileDeathTest, FatalSignalsWriteTheCrashFile) {
    GTEST_SKIP() << "The cases are POSIX signals; Windows reports its faults as exceptions.";
}

enum class WindowsFault { AccessViolation, Abort, Trap, Breakpoint, IntegerDivisionByZero };

// A fault in C code passes neither through C++ nor through `fatal`: Windows
// reports it as an exception, and an abort as the C runtime's SIGABRT.
[[noreturn]] void die_by_fault(WindowsFault fault) {
    switch (fault) {
        case WindowsFault::AccessViolation: {
            // A pointer the compiler can't see is null, so the store is a
            // real one and not a trap put in its place.
            int* volatile nowhere = nullptr;
            *nowhere = 1;
            break;
        }
        case WindowsFault::Abort: std::abort();
        case WindowsFault::Trap: __builtin_trap();
        case WindowsFault::Breakpoint: __debugbreak(); break;
        case WindowsFault::IntegerDivisionByZero: {
            // Neither operand is known to the compiler, which would
            // otherwise turn 1 / x into comparisons and never divide.
            volatile int dividend = 7;
            volatile int zero = 0;
            volatile int quotient = dividend / zero;
            (void)quotient;
            break;
        }
    }
    std::_Exit(0);
}

struct WindowsFaultCase {
    WindowsFault fault;
    const char* name;
    const char* headline;
};

// What the test's listing shows for a case: its name, not its bytes.
void PrintTo(const WindowsFaultCase& c, std::ostream* out) { *out << c.name; }

constexpr WindowsFaultCase kWindowsFaultCases[] = {
    {WindowsFault::AccessViolation, "AccessViolation",
     "SKV panicked: The program stopped on EXCEPTION_ACCESS_VIOLATION, an invalid memory access at address 0x0."},
    {WindowsFault::Abort, "Abort", "SKV panicked: The program stopped on SIGABRT, an abort."},
    {WindowsFault::Trap, "Trap",
     "SKV panicked: The program stopped on EXCEPTION_ILLEGAL_INSTRUCTION, an illegal instruction."},
    {WindowsFault::Breakpoint, "Breakpoint",
     "SKV panicked: The program stopped on EXCEPTION_BREAKPOINT, a breakpoint trap."},
    {WindowsFault::IntegerDivisionByZero, "IntegerDivisionByZero",
     "SKV panicked: The program stopped on EXCEPTION_INT_DIVIDE_BY_ZERO, an arithmetic fault."},
};

// One test per fault: each death starts the test program over and writes a
// backtrace, which under Wine takes seconds, so the faults run side by side
// and each within its own time limit.
class CrashFileFaultDeathTest : public testing::TestWithParam<WindowsFaultCase> {};

TEST_P(CrashFileFaultDeathTest, WritesTheCrashFile) {
    const WindowsFaultCase& c = GetParam();
    // A death test's statement runs in a new process that starts the test
    // over: the folder is found again there through the environment.
    const CrashTestFolder crash_test_folder;
    const fs::path& folder = crash_test_folder.path();
    EXPECT_EXIT(
        {
            prepare_crash_state_for_fault(folder);
            die_by_fault(c.fault);
        },
        [](int status) { return status != 0; }, "SKV crashed; wrote ");
    expect_fault_crash_file(folder / "crash", c.headline);
}

INSTANTIATE_TEST_SUITE_P(Faults, CrashFileFaultDeathTest, testing::ValuesIn(kWindowsFaultCases),
                         [](const testing::TestParamInfo<WindowsFaultCase>& info) { return info.param.name; });
#else
// A fault in C code passes neither through C++ nor through `fatal`.
[[noreturn]] void die_by_signal(int number) {
    if (number == SIGSEGV) {
        // A pointer the compiler can't see is null, so the store is a real
        // one and not a trap put in its place.
        int* volatile nowhere = nullptr;
        *nowhere = 1;
    }
    if (number == SIGABRT) std::abort();
    raise(number);
    std::abort();
}

TEST(CrashFileDeathTest, FatalSignalsWriteTheCrashFile) {
    const struct {
        int number;
        const char* headline;
    } cases[] = {
        {SIGSEGV, "SKV panicked: The program stopped on SIGSEGV, an invalid memory access at address 0x0."},
        {SIGBUS, "SKV panicked: The program stopped on SIGBUS, a bus error."},
        {SIGILL, "SKV panicked: The program stopped on SIGILL, an illegal instruction."},
        {SIGFPE, "SKV panicked: The program stopped on SIGFPE, an arithmetic fault."},
        {SIGABRT, "SKV panicked: The program stopped on SIGABRT, an abort."},
    };
    for (const auto& c : cases) {
        TempDir dir;
        EXPECT_EXIT(
            {
                prepare_crash_state_for_fault(dir.path());
                die_by_signal(c.number);
            },
            testing::KilledBySignal(c.number), "SKV crashed; wrote ");
        expect_fault_crash_file(dir / "crash", c.headline);
    }
}
#endif

TEST(CrashFolder, FindsAndMarksUnhandledFiles) {
    TempDir dir;
    const fs::path crash = dir / "crash";
    write_file(crash / "20240101-000000.txt", "old\n");
    write_file(crash / "20240101-000000.handled", "");
    write_file(crash / "20240102-000000.txt", "newer\r\nrest");
    write_file(crash / "20240103-000000.TXT", "capitals");
    write_file(crash / "20240104-000000.log", "log");
    EXPECT_EQ(latest_unhandled_crash_file(crash), crash / "20240102-000000.txt");
    EXPECT_EQ(crash_file_headline(crash / "20240102-000000.txt"), "newer");
    EXPECT_FALSE(crash_file_unhandled(crash / "20240104-000000.log"));

    ASSERT_TRUE(mark_crash_files_handled(crash).has_value());
    EXPECT_TRUE(fs::exists(crash / "20240102-000000.handled"));
    EXPECT_FALSE(fs::exists(crash / "20240103-000000.handled"));
    EXPECT_EQ(latest_unhandled_crash_file(crash), std::nullopt);
    EXPECT_FALSE(mark_crash_files_handled(dir / "missing").has_value());
}

TEST(CrashFolder, HeadlineOfOddFiles) {
    TempDir dir;
    write_file(dir / "empty.txt", "");
    write_file(dir / "one.txt", "only line");
    write_file(dir / "lead.txt", "\nsecond");
    EXPECT_EQ(crash_file_headline(dir / "empty.txt"), "SKV panicked");
    EXPECT_EQ(crash_file_headline(dir / "missing.txt"), "SKV panicked");
    EXPECT_EQ(crash_file_headline(dir / "one.txt"), "only line");
    EXPECT_EQ(crash_file_headline(dir / "lead.txt"), "");
}

}  // namespace
}  // namespace skv
