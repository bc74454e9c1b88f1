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
    const std::string tunables = before + (before.empty() ? "" : ":") + "glibc.malloc.hugetlb=1";
    if (setenv(kTunables, tunables.c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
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
