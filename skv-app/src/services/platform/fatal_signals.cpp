#include "platform/fatal_signals.h"

#include <atomic>
#include <cstring>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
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

}  // namespace

#ifdef _WIN32

// Windows reports these faults through an unhandled-exception filter, not
// signals; until that half is written the crash file covers C++ failures.
Result<void, std::string> catch_fatal_signals(FatalSignalHandler) {
    return unexpected(std::string("Catching fatal faults is not built for Windows yet."));
}

namespace signal_safe {
std::uint64_t unix_time() noexcept { return 0; }
std::size_t thread_name(char* out, std::size_t capacity) noexcept { return copy_zero_ended("", 0, out, capacity); }
std::size_t code_location(std::uintptr_t address, char* out, std::size_t capacity) noexcept {
    return append_hex_to(address, out, 0, capacity);
}
bool make_folders(const char*) noexcept { return false; }
int create_new_file(const char*) noexcept { return -1; }
bool write_all(int, const char*, std::size_t) noexcept { return false; }
void write_backtrace(int) noexcept {}
bool close_file(int) noexcept { return false; }
int publish_file(const char*, const char*) noexcept { return -1; }
void remove_file(const char*) noexcept {}
void write_to_stderr(const char*, std::size_t) noexcept {}
}  // namespace signal_safe

std::string current_thread_name() { return {}; }
std::string current_backtrace() { return {}; }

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

struct LoadedModule {
    std::uintptr_t base = 0;
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char path[256] = {};
};
constexpr std::size_t kMaxLoadedModules = 128;
LoadedModule g_loaded_modules[kMaxLoadedModules];
std::size_t g_loaded_module_count = 0;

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

}  // namespace skv::platform
