#include "platform/process_launch.h"

#ifdef _WIN32
#include "platform/windows_api.h"

#include <algorithm>
#include <cwctype>
#include <system_error>

#include "skv/core/utf8_path.h"
#endif

namespace skv::platform {

std::string windows_quoted_argument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        return std::string(argument);
    }
    std::string quoted = "\"";
    std::size_t at = 0;
    for (;;) {
        std::size_t backslashes = 0;
        while (at < argument.size() && argument[at] == '\\') {
            ++backslashes;
            ++at;
        }
        if (at == argument.size()) {
            // Backslashes before the closing quote would escape it.
            quoted.append(backslashes * 2, '\\');
            break;
        }
        if (argument[at] == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            // Backslashes elsewhere are taken literally.
            quoted.append(backslashes, '\\');
        }
        quoted += argument[at];
        ++at;
    }
    quoted += '"';
    return quoted;
}

std::string windows_command_line(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += windows_quoted_argument(argument);
    }
    return line;
}

#ifdef _WIN32

namespace {

// A name's form for comparing: Windows reads environment names without
// regard to case.
std::wstring environment_name_key(std::wstring_view entry) {
    std::wstring name(entry.substr(0, entry.find(L'=', 1)));
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    return name;
}

// The block CreateProcessW takes: each entry ending in NUL, one more NUL at
// the end, sorted by name as the system keeps it; a later entry of a name
// replaces an earlier one.
std::wstring environment_block(const std::vector<std::string>& entries) {
    std::vector<std::wstring> wide;
    for (const std::string& entry : entries) {
        std::wstring converted = wide_of_utf8(entry);
        const std::wstring key = environment_name_key(converted);
        std::erase_if(wide, [&](const std::wstring& kept) { return environment_name_key(kept) == key; });
        wide.push_back(std::move(converted));
    }
    std::stable_sort(wide.begin(), wide.end(), [](const std::wstring& a, const std::wstring& b) {
        return environment_name_key(a) < environment_name_key(b);
    });
    std::wstring block;
    for (const std::wstring& entry : wide) {
        block += entry;
        block += L'\0';
    }
    // An empty block still needs its two NULs.
    if (block.empty()) block += L'\0';
    block += L'\0';
    return block;
}

}  // namespace

WindowsProcess& WindowsProcess::operator=(WindowsProcess&& other) noexcept {
    if (this != &other) {
        if (process_ != nullptr) CloseHandle(process_);
        process_ = other.process_;
        id_ = other.id_;
        other.process_ = nullptr;
    }
    return *this;
}

WindowsProcess::~WindowsProcess() {
    if (process_ != nullptr) CloseHandle(process_);
}

std::string windows_error_text(unsigned long code) {
    std::string text = std::system_category().message(static_cast<int>(code));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

void close_windows_handle(void*& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

void* open_inheritable_null_device(bool for_writing) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE device = CreateFileW(L"NUL", for_writing ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return device == INVALID_HANDLE_VALUE ? nullptr : device;
}

Result<WindowsPipe, std::string> make_child_pipe(bool child_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return unexpected(windows_error_text(GetLastError()));
    WindowsPipe pipe;
    pipe.child_end = child_reads ? read_end : write_end;
    pipe.own_end = child_reads ? write_end : read_end;
    // Our own end must not reach the child, or the child would hold its own
    // pipe open and never see its end.
    if (!SetHandleInformation(pipe.own_end, HANDLE_FLAG_INHERIT, 0)) {
        const std::string error = windows_error_text(GetLastError());
        close_windows_handle(pipe.child_end);
        close_windows_handle(pipe.own_end);
        return unexpected(error);
    }
    return pipe;
}

Result<WindowsProcess, std::string> start_windows_process(const WindowsProcessStart& start,
                                                          unsigned long* failure_code) {
    if (start.arguments.empty()) return unexpected(std::string("no program was given"));
    std::wstring command_line = wide_of_utf8(windows_command_line(start.arguments));
    std::optional<std::wstring> block;
    if (start.environment) block = environment_block(*start.environment);
    std::optional<std::wstring> folder;
    if (start.folder) folder = wide_of_utf8(*start.folder);

    // Only the child's own stream handles are inherited, so that a child
    // started at the same time on another thread doesn't get them too and
    // hold our pipes open.
    std::vector<HANDLE> inherited;
    for (void* handle : {start.input, start.output, start.error}) {
        if (handle != nullptr && std::find(inherited.begin(), inherited.end(), handle) == inherited.end()) {
            inherited.push_back(handle);
        }
    }
    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof info;
    std::vector<char> attribute_memory;
    if (!inherited.empty()) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attribute_memory.resize(size);
        info.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_memory.data());
        if (!InitializeProcThreadAttributeList(info.lpAttributeList, 1, 0, &size)) {
            return unexpected(windows_error_text(GetLastError()));
        }
        if (!UpdateProcThreadAttribute(info.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                       inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
            const DWORD code = GetLastError();
            DeleteProcThreadAttributeList(info.lpAttributeList);
            return unexpected(windows_error_text(code));
        }
        info.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
        info.StartupInfo.hStdInput = start.input;
        info.StartupInfo.hStdOutput = start.output;
        info.StartupInfo.hStdError = start.error;
    }
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, inherited.empty() ? FALSE : TRUE,
                       CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | start.flags,
                       block ? block->data() : nullptr, folder ? folder->c_str() : nullptr, &info.StartupInfo,
                       &process);
    const DWORD code = GetLastError();
    if (info.lpAttributeList != nullptr) DeleteProcThreadAttributeList(info.lpAttributeList);
    if (!started) {
        if (failure_code != nullptr) *failure_code = code;
        return unexpected(windows_error_text(code));
    }
    CloseHandle(process.hThread);
    return WindowsProcess(process.hProcess, process.dwProcessId);
}

#endif

}  // namespace skv::platform
