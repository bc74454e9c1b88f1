#pragma once
// The operating system's vault of generic credentials (the Windows
// Credential Manager). Each call answers like the system call it stands
// for: a value, or the system's error code. On Linux there is no such
// vault; a process-wide one in memory answers the same way, so the store
// above it behaves as it would on Windows for the life of the process.

#include <cstdint>
#include <string>
#include <string_view>

#include "skv/core/result.h"

namespace skv::platform {

// ERROR_NOT_FOUND: no credential of that target.
inline constexpr std::uint32_t kCredentialNotFound = 1168;

// The credential's blob bytes.
Result<std::string, std::uint32_t> read_generic_credential(const std::u16string& target);
// Creates the credential or overwrites one of the same target.
Result<void, std::uint32_t> write_generic_credential(const std::u16string& target, const std::u16string& user_name,
                                                     std::string_view blob);
Result<void, std::uint32_t> delete_generic_credential(const std::u16string& target);

}  // namespace skv::platform
