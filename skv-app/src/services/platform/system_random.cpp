#include "platform/system_random.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#include <bcrypt.h>

#include <algorithm>
#else
#include <sys/random.h>

#include <cerrno>
#endif

namespace skv::platform {

#ifdef _WIN32

bool fill_system_random(unsigned char* buffer, std::size_t size) {
    while (size > 0) {
        const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
        // The system's preferred generator needs no algorithm handle.
        if (BCryptGenRandom(nullptr, buffer, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) return false;
        buffer += chunk;
        size -= chunk;
    }
    return true;
}

#else

bool fill_system_random(unsigned char* buffer, std::size_t size) {
    while (size > 0) {
        const ssize_t got = getrandom(buffer, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        buffer += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

#endif

}  // namespace skv::platform
