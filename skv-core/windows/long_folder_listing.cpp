// The C runtime's folder listing for every Windows program of the project,
// in place of MinGW's own: its _wopendir makes the folder's full path in a
// buffer of MAX_PATH (260) characters and fails past it, and
// std::filesystem lists every folder through it, so a skv_tests folder or
// an addon's folder at 260 characters or more listed as empty. This one
// lists through FindFirstFileExW on the folder's extended-length path
// ("\\?\C:\..."), which has no such limit. The linker takes these
// definitions before the runtime library's, since each program is given
// this object directly.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <dirent.h>
#include <errno.h>

#include <cwchar>
#include <new>
#include <string>

namespace {

struct LongFolder {
    std::wstring pattern;
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    // `data` holds the entry the next read returns.
    bool pending = false;
    long position = 0;
    _wdirent entry{};
};

// "\\?\C:\folder\*" (or "\\?\UNC\server\share\folder\*") for a folder path
// in any form the system takes; empty when the path has no full form.
std::wstring extended_pattern(const wchar_t* path) {
    DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(path, size, full.data(), nullptr);
    if (size == 0 || size >= full.size()) return {};
    full.resize(size);
    if (full.rfind(L"\\\\?\\", 0) != 0) {
        full = full.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
    }
    if (full.back() != L'\\') full += L'\\';
    return full + L'*';
}

int errno_of(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED: return EACCES;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_NOT_ENOUGH_MEMORY: return ENOMEM;
        default: return ENOENT;
    }
}

// Starts the listing over; false (errno set) when the folder can't be read.
bool start_listing(LongFolder& folder) {
    if (folder.find != INVALID_HANDLE_VALUE) FindClose(folder.find);
    folder.position = 0;
    folder.find = FindFirstFileExW(folder.pattern.c_str(), FindExInfoBasic, &folder.data, FindExSearchNameMatch,
                                   nullptr, 0);
    if (folder.find != INVALID_HANDLE_VALUE) {
        folder.pending = true;
        return true;
    }
    folder.pending = false;
    const DWORD error = GetLastError();
    // A folder with no entry at all (a drive's root can be one).
    if (error == ERROR_FILE_NOT_FOUND) return true;
    errno = errno_of(error);
    return false;
}

}  // namespace

extern "C" {

_WDIR* __cdecl _wopendir(const wchar_t* path) {
    if (path == nullptr || *path == L'\0') {
        errno = path == nullptr ? EFAULT : ENOENT;
        return nullptr;
    }
    auto* folder = new (std::nothrow) LongFolder;
    if (folder == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    folder->pattern = extended_pattern(path);
    // The folder itself, its last separator kept ("\\?\C:\" for a drive).
    const std::wstring named = folder->pattern.substr(0, folder->pattern.empty() ? 0 : folder->pattern.size() - 1);
    const DWORD attributes = named.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(named.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = attributes == INVALID_FILE_ATTRIBUTES ? errno_of(GetLastError()) : ENOTDIR;
        delete folder;
        return nullptr;
    }
    if (!start_listing(*folder)) {
        delete folder;
        return nullptr;
    }
    return reinterpret_cast<_WDIR*>(folder);
}

struct _wdirent* __cdecl _wreaddir(_WDIR* dir) {
    auto* folder = reinterpret_cast<LongFolder*>(dir);
    if (folder == nullptr) {
        errno = EBADF;
        return nullptr;
    }
    if (!folder->pending) return nullptr;
    const std::size_t length = std::wcslen(folder->data.cFileName);
    const std::size_t kept = length < 259 ? length : 259;
    std::wmemcpy(folder->entry.d_name, folder->data.cFileName, kept);
    folder->entry.d_name[kept] = L'\0';
    folder->entry.d_namlen = static_cast<unsigned short>(kept);
    folder->entry.d_ino = 0;
    folder->entry.d_reclen = 0;
    ++folder->position;
    folder->pending = FindNextFileW(folder->find, &folder->data) != 0;
    return &folder->entry;
}

int __cdecl _wclosedir(_WDIR* dir) {
    auto* folder = reinterpret_cast<LongFolder*>(dir);
    if (folder == nullptr) {
        errno = EBADF;
        return -1;
    }
    if (folder->find != INVALID_HANDLE_VALUE) FindClose(folder->find);
    delete folder;
    return 0;
}

void __cdecl _wrewinddir(_WDIR* dir) {
    if (auto* folder = reinterpret_cast<LongFolder*>(dir)) (void)start_listing(*folder);
}

long __cdecl _wtelldir(_WDIR* dir) {
    auto* folder = reinterpret_cast<LongFolder*>(dir);
    return folder == nullptr ? -1 : folder->position;
}

void __cdecl _wseekdir(_WDIR* dir, long position) {
    auto* folder = reinterpret_cast<LongFolder*>(dir);
    if (folder == nullptr || !start_listing(*folder)) return;
    while (folder->position < position && _wreaddir(dir) != nullptr) {
    }
}

}  // extern "C"
