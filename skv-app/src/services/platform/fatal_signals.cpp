#include "platform/fatal_signals.h"

#include <atomic>
#include <cstring>
#include <string_view>

#ifdef _WIN32
#include "platform/windows_api.h"
#include <tlhelp32.h>

#include <cerrno>
#include <csignal>
#else
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cstdlib>
#include <ctime>
#endif

namespace skv::platform {

namespace {

std::size_t copy_zero_ended(const char* text, std::size_t size, char* out, std::size_t capacity) noexcept {
    if (capacity == 0) return 0;
    const std::size_t kept = size < capacity - 1 ? size : capacity - 1;
    std::memcpy(out, text, kept);
    out[kept] = '\0';
    return kept;
}

std::size_t append_hex_to(std::uintptr_t value, char* out, std::size_t at, std::size_t capacity) noexcept {
    char digits[2 + sizeof(value) * 2];
    std::size_t count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    const char prefix[] = "0x";
    for (char c : std::string_view(prefix)) {
        if (at + 1 < capacity) out[at++] = c;
    }
    while (count > 0 && at + 1 < capacity) out[at++] = digits[--count];
    if (capacity > 0) out[at < capacity ? at : capacity - 1] = '\0';
    return at;
}

// The modules loaded when faults began to be caught, read again in the
// handler, which may not ask the loader. An offset counts from the module's
// base: on Windows where its image starts, on POSIX the loader's bias, which
// is what a symbol tool takes.
struct LoadedModule {
    std::uintptr_t base = 0;
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char path[512] = {};
};
constexpr std::size_t kMaxLoadedModules = 256;
LoadedModule g_loaded_modules[kMaxLoadedModules];
std::size_t g_loaded_module_count = 0;

}  // namespace

#ifdef _WIN32

namespace {

struct FatalExceptionKind {
    DWORD code;
    const char* name;
    const char* meaning;
};

// The faults Windows reports as exceptions, where POSIX sends a signal.
constexpr FatalExceptionKind kFatalExceptionKinds[] = {
    {EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION", "an invalid memory access"},
    {EXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR", "a page of memory that could not be read in"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT", "a misaligned memory access"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED", "an array bound exceeded"},
    {EXCEPTION_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW", "a stack overflow"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION", "an illegal instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION", "a privileged instruction"},
    // int3 with no debugger to take it.
    {EXCEPTION_BREAKPOINT, "EXCEPTION_BREAKPOINT", "a breakpoint trap"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO", "an arithmetic fault"},
    {EXCEPTION_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW", "an arithmetic fault"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO", "an arithmetic fault"},
    {EXCEPTION_FLT_INVALID_OPERATION, "EXCEPTION_FLT_INVALID_OPERATION", "an arithmetic fault"},
    {EXCEPTION_FLT_OVERFLOW, "EXCEPTION_FLT_OVERFLOW", "an arithmetic fault"},
    {EXCEPTION_FLT_UNDERFLOW, "EXCEPTION_FLT_UNDERFLOW", "an arithmetic fault"},
    {EXCEPTION_FLT_STACK_CHECK, "EXCEPTION_FLT_STACK_CHECK", "an arithmetic fault"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "EXCEPTION_FLT_DENORMAL_OPERAND", "an arithmetic fault"},
    {EXCEPTION_FLT_INEXACT_RESULT, "EXCEPTION_FLT_INEXACT_RESULT", "an arithmetic fault"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "EXCEPTION_NONCONTINUABLE_EXCEPTION", "an exception that cannot go on"},
    {EXCEPTION_INVALID_DISPOSITION, "EXCEPTION_INVALID_DISPOSITION", "an invalid exception disposition"},
};

LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;
using AbortHandler = void (*)(int);
AbortHandler g_previous_abort_handler = SIG_DFL;
std::atomic<FatalSignalHandler> g_fatal_handler{nullptr};
// Only the first fault writes: a second one (the abort that follows a
// crash file written from C++, or another thread failing at the same time)
// goes straight to the earlier handling.
std::atomic<bool> g_fatal_signal_seen{false};
// The failing thread's registers while the handler runs, for its stack.
const CONTEXT* g_fault_context = nullptr;
DWORD g_fault_thread = 0;
char g_unknown_exception_name[2 + 8 + 1];

void remember_loaded_modules() {
    g_loaded_module_count = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot, &entry); more && g_loaded_module_count < kMaxLoadedModules;
         more = Module32NextW(snapshot, &entry)) {
        LoadedModule& module = g_loaded_modules[g_loaded_module_count];
        module.start = reinterpret_cast<std::uintptr_t>(entry.modBaseAddr);
        module.base = module.start;
        module.end = module.start + entry.modBaseSize;
        const int size = WideCharToMultiByte(CP_UTF8, 0, entry.szExePath, -1, module.path,
                                             static_cast<int>(sizeof module.path), nullptr, nullptr);
        if (size <= 0) module.path[0] = '\0';
        ++g_loaded_module_count;
    }
    CloseHandle(snapshot);
}

// A path's UTF-8 text as the UTF-16 the wide calls take, in a buffer of the
// caller's: a handler allocates nothing.
bool wide_path_into(const char* path, wchar_t* out, int capacity) noexcept {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out, capacity) > 0;
}

wchar_t g_wide_path[2][MAX_PATH * 2];

// The crash writer holds files by small numbers, as POSIX does.
HANDLE g_open_files[4] = {};

void report_fatal(const FatalSignalFacts& facts) noexcept {
    if (g_fatal_signal_seen.exchange(true)) return;
    if (FatalSignalHandler handler = g_fatal_handler.load(); handler != nullptr) handler(facts);
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers != nullptr ? pointers->ExceptionRecord : nullptr;
    const FatalExceptionKind* known = nullptr;
    for (const FatalExceptionKind& kind : kFatalExceptionKinds) {
        if (record != nullptr && kind.code == record->ExceptionCode) known = &kind;
    }
    // Other codes below the error severity (the unwinder's own, a
    // debugger's messages) are no fault of the program.
    if (record != nullptr && (known != nullptr || (record->ExceptionCode & 0xC0000000u) == 0xC0000000u)) {
        FatalSignalFacts facts;
        facts.number = static_cast<int>(record->ExceptionCode);
        if (known != nullptr) {
            facts.name = known->name;
            facts.meaning = known->meaning;
        } else {
            append_hex_to(record->ExceptionCode, g_unknown_exception_name, 0, sizeof g_unknown_exception_name);
            facts.name = g_unknown_exception_name;
            facts.meaning = "an unhandled exception";
        }
        facts.instruction_address = reinterpret_cast<std::uintptr_t>(record->ExceptionAddress);
        // An access violation says which address it could not reach.
        if ((record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION || record->ExceptionCode == EXCEPTION_IN_PAGE_ERROR) &&
            record->NumberParameters >= 2) {
            facts.has_fault_address = true;
            facts.fault_address = static_cast<std::uintptr_t>(record->ExceptionInformation[1]);
        }
        g_fault_context = pointers->ContextRecord;
        g_fault_thread = GetCurrentThreadId();
        report_fatal(facts);
    }
    // The earlier filter (the C runtime's, which turns faults into its
    // signals) decides; without one the process ends as it would have.
    if (g_previous_filter != nullptr) return g_previous_filter(pointers);
    return EXCEPTION_CONTINUE_SEARCH;
}

// abort() from C code raises the C runtime's SIGABRT, which never becomes
// an exception.
void on_abort_signal(int number) {
    FatalSignalFacts facts;
    facts.number = number;
    facts.name = "SIGABRT";
    facts.meaning = "an abort";
    facts.instruction_address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    report_fatal(facts);
    // The earlier handling takes over: the runtime's own ends the process.
    signal(SIGABRT, g_previous_abort_handler == SIG_IGN ? SIG_DFL : g_previous_abort_handler);
    raise(SIGABRT);
}

void write_frame_line(int file, std::uintptr_t address) noexcept;

// Walks the stack from the registers with the unwind tables every x64
// module carries; a function without a table is a leaf, whose return
// address is on top of the stack. The walk stays inside the calling
// thread's stack, so reading a return address cannot fault.
void write_frames_from(CONTEXT context, int file) noexcept {
    ULONG_PTR stack_low = 0;
    ULONG_PTR stack_high = 0;
    GetCurrentThreadStackLimits(&stack_low, &stack_high);
    const auto on_this_stack = [&](DWORD64 address) {
        return address >= stack_low && address + sizeof(DWORD64) <= stack_high;
    };
    for (int frame = 0; frame < 64 && context.Rip != 0; ++frame) {
        write_frame_line(file, static_cast<std::uintptr_t>(context.Rip));
        DWORD64 image_base = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &image_base, nullptr);
        if (function == nullptr) {
            if (!on_this_stack(context.Rsp)) return;
            context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
            context.Rsp += sizeof(DWORD64);
        } else {
            void* handler_data = nullptr;
            DWORD64 establisher_frame = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context.Rip, function, &context, &handler_data,
                             &establisher_frame, nullptr);
        }
        if (!on_this_stack(context.Rsp)) return;
    }
}

std::string utf8_of_wide_text(const wchar_t* text, int size) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, size, out.data(), length, nullptr, nullptr);
    return out;
}

}  // namespace

Result<void, std::string> catch_fatal_signals(FatalSignalHandler handler) {
    g_fatal_handler = handler;
    // A second call only changes the handler: taking our own filter as the
    // earlier one would make a fault call itself for ever.
    static bool faults_caught = false;
    if (faults_caught) return {};
    remember_loaded_modules();
    // A stack overflow leaves no stack for the filter; this much is kept
    // back on the main thread for it.
    ULONG reserve = 64 * 1024;
    if (!SetThreadStackGuarantee(&reserve)) {
        return unexpected(std::string("Couldn't keep stack back for the fatal-fault handler (Windows error ") +
                          std::to_string(GetLastError()) + ").");
    }
    g_previous_abort_handler = signal(SIGABRT, on_abort_signal);
    if (g_previous_abort_handler == SIG_ERR) {
        g_previous_abort_handler = SIG_DFL;
        return unexpected(std::string("Couldn't catch the signal SIGABRT: ") + std::strerror(errno) + ".");
    }
    g_previous_filter = SetUnhandledExceptionFilter(on_unhandled_exception);
    faults_caught = true;
    return {};
}

namespace signal_safe {

std::uint64_t unix_time() noexcept {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // 100-nanosecond steps since 1601-01-01.
    const std::uint64_t steps = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
    return steps < kUnixEpoch ? 0 : (steps - kUnixEpoch) / 10'000'000;
}

// Windows keeps a thread's description on the heap, whose lock the failing
// thread may hold: the handler names no thread.
std::size_t thread_name(char* out, std::size_t capacity) noexcept { return copy_zero_ended("", 0, out, capacity); }

bool make_folders(const char* path) noexcept {
    wchar_t* wide = g_wide_path[0];
    if (!wide_path_into(path, wide, MAX_PATH * 2)) return false;
    // Each parent in turn; those that exist (and a drive, which cannot be
    // made) fail harmlessly, and only the whole path is checked after.
    for (std::size_t i = 1; wide[i] != L'\0'; ++i) {
        if (wide[i] != L'/' && wide[i] != L'\\') continue;
        const wchar_t kept = wide[i];
        wide[i] = L'\0';
        CreateDirectoryW(wide, nullptr);
        wide[i] = kept;
    }
    CreateDirectoryW(wide, nullptr);
    const DWORD attributes = GetFileAttributesW(wide);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int create_new_file(const char* path) noexcept {
    int slot = 0;
    while (slot < 4 && g_open_files[slot] != nullptr) ++slot;
    if (slot == 4 || !wide_path_into(path, g_wide_path[0], MAX_PATH * 2)) return -1;
    HANDLE file = CreateFileW(g_wide_path[0], GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    g_open_files[slot] = file;
    return slot;
}

bool write_all(int file, const char* data, std::size_t size) noexcept {
    if (file < 0 || file >= 4 || g_open_files[file] == nullptr) return false;
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(g_open_files[file], data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

void write_backtrace(int file) noexcept {
    CONTEXT context{};
    if (g_fault_context != nullptr && g_fault_thread == GetCurrentThreadId()) {
        context = *g_fault_context;
    } else {
        RtlCaptureContext(&context);
    }
    write_frames_from(context, file);
}

bool close_file(int file) noexcept {
    if (file < 0 || file >= 4 || g_open_files[file] == nullptr) return false;
    const bool closed = CloseHandle(g_open_files[file]) != 0;
    g_open_files[file] = nullptr;
    return closed;
}

int publish_file(const char* from, const char* to) noexcept {
    if (!wide_path_into(from, g_wide_path[0], MAX_PATH * 2) || !wide_path_into(to, g_wide_path[1], MAX_PATH * 2)) {
        return -1;
    }
    // Without MOVEFILE_REPLACE_EXISTING the rename never takes a name
    // another crash gave its file.
    if (MoveFileExW(g_wide_path[0], g_wide_path[1], MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? 1 : -1;
}

void remove_file(const char* path) noexcept {
    if (wide_path_into(path, g_wide_path[0], MAX_PATH * 2)) DeleteFileW(g_wide_path[0]);
}

void write_to_stderr(const char* data, std::size_t size) noexcept {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        if (!WriteFile(error, data, chunk, &written, nullptr) || written == 0) return;
        data += written;
        size -= written;
    }
}

}  // namespace signal_safe

namespace {

void write_frame_line(int file, std::uintptr_t address) noexcept {
    char line[600];
    std::size_t size = signal_safe::code_location(address, line, sizeof line - 1);
    line[size++] = '\n';
    (void)signal_safe::write_all(file, line, size);
}

}  // namespace

std::string current_thread_name() {
    // Windows 10 names threads; an older system has no such call.
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    static const auto get_description = reinterpret_cast<GetDescription>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    if (get_description == nullptr) return {};
    PWSTR description = nullptr;
    if (FAILED(get_description(GetCurrentThread(), &description)) || description == nullptr) return {};
    std::string name = utf8_of_wide_text(description, -1);
    LocalFree(description);
    if (!name.empty() && name.back() == '\0') name.pop_back();
    return name;
}

std::string current_backtrace() {
    void* frames[64];
    const USHORT count = RtlCaptureStackBackTrace(1, 64, frames, nullptr);
    std::string text;
    for (USHORT i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        // The walk ends at the thread's first frame.
        if (address == 0) break;
        HMODULE module = nullptr;
        wchar_t path[MAX_PATH * 2];
        DWORD size = 0;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCWSTR>(frames[i]), &module)) {
            size = GetModuleFileNameW(module, path, MAX_PATH * 2);
        }
        char offset[2 + sizeof(void*) * 2 + 1];
        if (size > 0 && size < MAX_PATH * 2) {
            text += utf8_of_wide_text(path, static_cast<int>(size));
            text += '+';
            append_hex_to(address - reinterpret_cast<std::uintptr_t>(module), offset, 0, sizeof offset);
        } else {
            append_hex_to(address, offset, 0, sizeof offset);
        }
        text += offset;
        text += '\n';
    }
    return text;
}

#else

namespace {

struct FatalSignalKind {
    int number;
    const char* name;
    const char* meaning;
};

constexpr FatalSignalKind kFatalSignalKinds[] = {
    {SIGSEGV, "SIGSEGV", "an invalid memory access"}, {SIGBUS, "SIGBUS", "a bus error"},
    {SIGILL, "SIGILL", "an illegal instruction"},     {SIGFPE, "SIGFPE", "an arithmetic fault"},
    {SIGABRT, "SIGABRT", "an abort"},
};
constexpr std::size_t kFatalSignalCount = sizeof kFatalSignalKinds / sizeof kFatalSignalKinds[0];

struct sigaction g_previous_actions[kFatalSignalCount];
std::atomic<FatalSignalHandler> g_fatal_handler{nullptr};
// Only the first fault writes: a second one (the abort that follows a
// crash file written from C++, or another thread failing at the same time)
// goes straight to the earlier handling.
std::atomic<bool> g_fatal_signal_seen{false};

// A stack overflow leaves no stack to run the handler on.
alignas(16) char g_spare_stack[64 * 1024];

int remember_loaded_module(dl_phdr_info* info, std::size_t, void*) {
    if (g_loaded_module_count == kMaxLoadedModules) return 1;
    LoadedModule& module = g_loaded_modules[g_loaded_module_count];
    module.base = info->dlpi_addr;
    module.start = UINTPTR_MAX;
    module.end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD) continue;
        const std::uintptr_t from = info->dlpi_addr + header.p_vaddr;
        if (from < module.start) module.start = from;
        if (from + header.p_memsz > module.end) module.end = from + header.p_memsz;
    }
    if (module.start >= module.end) return 0;
    const char* name = info->dlpi_name;
    if (name == nullptr || name[0] == '\0') {
        // The program itself has no name in the loader's list.
        const ssize_t size = readlink("/proc/self/exe", module.path, sizeof module.path - 1);
        module.path[size > 0 ? size : 0] = '\0';
    } else {
        copy_zero_ended(name, std::strlen(name), module.path, sizeof module.path);
    }
    ++g_loaded_module_count;
    return 0;
}

// A fault names the instruction that failed; a signal sent by another
// process or by abort() gives where the thread was when it came.
std::uintptr_t failing_instruction(void* context) {
    if (context == nullptr) return 0;
    const auto* user = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(user->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(user->uc_mcontext.pc);
#else
    (void)user;
    return 0;
#endif
}

void on_fatal_signal(int number, siginfo_t* info, void* context) {
    std::size_t index = 0;
    while (index < kFatalSignalCount && kFatalSignalKinds[index].number != number) ++index;
    if (index == kFatalSignalCount) return;
    const int saved_errno = errno;
    if (!g_fatal_signal_seen.exchange(true)) {
        if (FatalSignalHandler handler = g_fatal_handler.load(); handler != nullptr) {
            FatalSignalFacts facts;
            facts.number = number;
            facts.name = kFatalSignalKinds[index].name;
            facts.meaning = kFatalSignalKinds[index].meaning;
            facts.instruction_address = failing_instruction(context);
            facts.has_fault_address = number != SIGABRT && info != nullptr && info->si_code > 0;
            facts.fault_address = facts.has_fault_address ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
            handler(facts);
        }
    }
    // The earlier handling takes over. The signal stays blocked until this
    // handler returns, so the one raised here arrives then; a fault from an
    // instruction would also come back by itself when it runs again.
    struct sigaction previous = g_previous_actions[index];
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
    sigaction(number, &previous, nullptr);
    errno = saved_errno;
    raise(number);
}

}  // namespace

Result<void, std::string> catch_fatal_signals(FatalSignalHandler handler) {
    g_fatal_handler = handler;
    // A second call only changes the handler: taking our own handling as
    // the earlier one would make a signal raise itself for ever.
    static bool signals_caught = false;
    if (signals_caught) return {};
    g_loaded_module_count = 0;
    dl_iterate_phdr(remember_loaded_module, nullptr);
    // The stack walker loads its unwinding library on its first call, which
    // a handler must not be the one to do.
    void* warm_up[4];
    (void)backtrace(warm_up, 4);

    stack_t spare{};
    spare.ss_sp = g_spare_stack;
    spare.ss_size = sizeof g_spare_stack;
    if (sigaltstack(&spare, nullptr) != 0) {
        return unexpected(std::string("Couldn't give the fatal-signal handler its own stack: ") + std::strerror(errno) +
                          ".");
    }
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kFatalSignalCount; ++i) {
        if (sigaction(kFatalSignalKinds[i].number, &action, &g_previous_actions[i]) != 0) {
            return unexpected(std::string("Couldn't catch the signal ") + kFatalSignalKinds[i].name + ": " +
                              std::strerror(errno) + ".");
        }
    }
    signals_caught = true;
    return {};
}

namespace signal_safe {

std::uint64_t unix_time() noexcept {
    const std::time_t now = std::time(nullptr);
    return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

std::size_t thread_name(char* out, std::size_t capacity) noexcept {
    char name[17] = {};
#ifdef __linux__
    if (prctl(PR_GET_NAME, name, 0, 0, 0) != 0) name[0] = '\0';
#endif
    return copy_zero_ended(name, std::strlen(name), out, capacity);
}

bool make_folders(const char* path) noexcept {
    static char prefix[4096];
    const std::size_t size = std::strlen(path);
    if (size == 0 || size >= sizeof prefix) return false;
    std::memcpy(prefix, path, size + 1);
    for (std::size_t i = 1; i <= size; ++i) {
        if (prefix[i] != '/' && prefix[i] != '\0') continue;
        const char kept = prefix[i];
        prefix[i] = '\0';
        if (mkdir(prefix, 0755) != 0 && errno != EEXIST) return false;
        prefix[i] = kept;
    }
    struct stat info {};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int create_new_file(const char* path) noexcept {
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

bool write_all(int file, const char* data, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t written = write(file, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void write_backtrace(int file) noexcept {
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, file);
}

bool close_file(int file) noexcept { return close(file) == 0; }

int publish_file(const char* from, const char* to) noexcept {
    if (link(from, to) == 0) return 0;
    if (errno == EEXIST) return 1;
    // A file system without hard links: the check and the rename are two
    // steps, which only another crash in the same second could come between.
    if (access(to, F_OK) == 0) return 1;
    return rename(from, to) == 0 ? 0 : -1;
}

void remove_file(const char* path) noexcept { unlink(path); }

void write_to_stderr(const char* data, std::size_t size) noexcept { (void)write_all(STDERR_FILENO, data, size); }

}  // namespace signal_safe

std::string current_thread_name() {
    char name[64] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return {};
    return name;
}

std::string current_backtrace() {
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (symbols != nullptr) {
            text += symbols[i];
        } else {
            char address[2 + sizeof(void*) * 2 + 1];
            append_hex_to(reinterpret_cast<std::uintptr_t>(frames[i]), address, 0, sizeof address);
            text += address;
        }
        text += '\n';
    }
    std::free(symbols);
    return text;
}

#endif

namespace signal_safe {

std::size_t code_location(std::uintptr_t address, char* out, std::size_t capacity) noexcept {
    for (std::size_t i = 0; i < g_loaded_module_count; ++i) {
        const LoadedModule& module = g_loaded_modules[i];
        if (address < module.start || address >= module.end) continue;
        std::size_t at = copy_zero_ended(module.path, std::strlen(module.path), out, capacity);
        if (at + 1 < capacity) out[at++] = '+';
        return append_hex_to(address - module.base, out, at, capacity);
    }
    return append_hex_to(address, out, 0, capacity);
}

}  // namespace signal_safe

}  // namespace skv::platform
