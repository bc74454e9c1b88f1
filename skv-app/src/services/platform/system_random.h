#pragma once
// Bytes from the system's own random generator, for secrets such as the
// tool listener's token: BCryptGenRandom on Windows, getrandom here.

#include <cstddef>

namespace skv::platform {

// Fills the buffer; false when the system's generator gave no answer.
bool fill_system_random(unsigned char* buffer, std::size_t size);

}  // namespace skv::platform
