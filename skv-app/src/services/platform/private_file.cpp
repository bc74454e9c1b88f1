#include "platform/private_file.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#include <sddl.h>

#include <algorithm>
#include <vector>

#include "platform/process_launch.h"
#else
#include "skv/core/files.h"
#endif

namespace skv::platform {

#ifdef _WIN32

namespace {

// A security descriptor whose list grants the running user alone full
// access, and inherits nothing from the folder; null when the user's
// identity can't be read. Freed with LocalFree.
PSECURITY_DESCRIPTOR owner_only_descriptor() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
        LPWSTR sid = nullptr;
        if (ConvertSidToStringSidW(user->User.Sid, &sid)) {
            const std::wstring text = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
            LocalFree(sid);
            if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor,
                                                                      nullptr)) {
                descriptor = nullptr;
            }
        }
    }
    CloseHandle(token);
    return descriptor;
}

Result<void, std::string> write_whole_file(HANDLE file, std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
        if (!WriteFile(file, text.data(), chunk, &written, nullptr)) return unexpected(windows_error_text(GetLastError()));
        text.remove_prefix(written);
    }
    if (!FlushFileBuffers(file)) return unexpected(windows_error_text(GetLastError()));
    return {};
}

}  // namespace

Result<void, std::string> write_private_file(const std::filesystem::path& target, std::string_view text) {
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    PSECURITY_DESCRIPTOR descriptor = owner_only_descriptor();
    if (descriptor == nullptr) return unexpected(windows_error_text(GetLastError()));
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD open_error = GetLastError();
    LocalFree(descriptor);
    if (file == INVALID_HANDLE_VALUE) return unexpected(windows_error_text(open_error));
    auto written = write_whole_file(file, text);
    CloseHandle(file);
    // A move keeps the moved file's own access list, where a replace would
    // take the old file's, so the target is the user's alone; write-through
    // returns once the new name is on the disk.
    if (written && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        written = unexpected(windows_error_text(GetLastError()));
    }
    if (!written) DeleteFileW(temporary.c_str());
    return written;
}

#else

Result<void, std::string> write_private_file(const std::filesystem::path& target, std::string_view text) {
    auto replaced = replace_file_bytes(target, text, {.owner_only = true});
    if (!replaced) return unexpected(std::move(replaced.error().message));
    return {};
}

#endif

}  // namespace skv::platform
