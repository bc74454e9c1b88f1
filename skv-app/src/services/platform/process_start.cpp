#include "platform/process_start.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <string>

namespace skv {

// Only glibc's allocator takes the setting; elsewhere (Windows, whose
// large pages need a privilege users don't hold) both calls do nothing.
#ifdef __GLIBC__
namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
// Carries the first start's own GLIBC_TUNABLES into the second: "=" and the
// value when it had one, empty when it had none.
constexpr const char* kGivenTunables = "SKV_GIVEN_GLIBC_TUNABLES";

void put_back_tunables(const char* carried) {
    if (carried[0] == '=') {
        setenv(kTunables, carried + 1, 1);
    } else {
        unsetenv(kTunables);
    }
}

}  // namespace
#endif

bool finish_huge_page_restart() {
#ifdef __GLIBC__
    const char* carried = std::getenv(kGivenTunables);
    if (carried == nullptr) return false;
    const std::string given = carried;
    put_back_tunables(given.c_str());
    unsetenv(kGivenTunables);
    return true;
#else
    return false;
#endif
}

void restart_with_huge_page_heap(char** argv) {
#ifdef __GLIBC__
    const char* given = std::getenv(kTunables);
    const std::string before = given ? given : "";
    // The user's own choice for the setting has the last word.
    if (before.find("glibc.malloc.hugetlb") != std::string::npos) return;
    // The program's own file by its name, not /proc/self/exe: the process
    // takes its name from the file started, and ps and the task lists show
    // that. A file deleted since (a build replaced it) is not started again.
    std::string program(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", program.data(), program.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= program.size()) return;
    program.resize(static_cast<std::size_t>(length));
    if (program.ends_with(" (deleted)")) return;
    const std::string carried = given ? "=" + before : std::string();
    const std::string tunables = before + (before.empty() ? "" : ":") + "glibc.malloc.hugetlb=1";
    if (setenv(kGivenTunables, carried.c_str(), 1) != 0) return;
    if (setenv(kTunables, tunables.c_str(), 1) != 0) {
        unsetenv(kGivenTunables);
        return;
    }
    execv(program.c_str(), argv);
    // execv came back, so it failed: this run goes on with the heap as it is.
    put_back_tunables(carried.c_str());
    unsetenv(kGivenTunables);
#else
    (void)argv;
#endif
}

}  // namespace skv
