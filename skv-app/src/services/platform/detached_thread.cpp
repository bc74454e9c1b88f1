#include "platform/detached_thread.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#include <process.h>

#include <cstdint>
#include <memory>
#else
#include <system_error>
#include <thread>
#endif

namespace skv::platform {

#ifdef _WIN32

namespace {

unsigned __stdcall run_detached_work(void* raw) {
    const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(raw));
    (*work)();
    return 0;
}

}  // namespace

bool start_detached_thread(std::function<void()> work) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    // _beginthreadex rather than CreateThread: the C runtime sets the thread up.
    const std::uintptr_t thread = _beginthreadex(nullptr, 0, run_detached_work, owned.get(), 0, nullptr);
    if (thread == 0) return false;
    owned.release();
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

#else

bool start_detached_thread(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

#endif

}  // namespace skv::platform
