#include "skv/app/main/process_start.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace skv {

void restart_with_huge_page_heap(char** argv) {
#ifdef __GLIBC__
    constexpr const char* kTunables = "GLIBC_TUNABLES";
    const char* given = std::getenv(kTunables);
    const std::string before = given ? given : "";
    // Set by the start before this one, or by the user, who then has the
    // last word: either way this run goes on as it is.
    if (before.find("glibc.malloc.hugetlb") != std::string::npos) return;
    // The program's own file by its name, not /proc/self/exe: the process
    // takes its name from the file started, and ps and the task lists show
    // that. A file deleted since (a build replaced it) is not started again.
    std::string program(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", program.data(), program.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= program.size()) return;
    program.resize(static_cast<std::size_t>(length));
    if (program.ends_with(" (deleted)")) return;
    const std::string tunables = before + (before.empty() ? "" : ":") + "glibc.malloc.hugetlb=1";
    if (setenv(kTunables, tunables.c_str(), 1) != 0) return;
    execv(program.c_str(), argv);
    // execv came back, so it failed: this run goes on with the heap as it is.
    if (given) {
        setenv(kTunables, before.c_str(), 1);
    } else {
        unsetenv(kTunables);
    }
#else
    (void)argv;
#endif
}

}  // namespace skv
