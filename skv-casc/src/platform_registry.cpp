#include "skv/casc/platform_registry.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "skv/core/utf8_path.h"
#endif

namespace skv {

namespace {

#ifdef _WIN32

// Answers "query <key> /v <name>" as `reg query` prints it, read from the
// registry itself: `reg` writes its output in the console's code page, which
// would mangle an install folder named outside it, and starting it costs a
// process for one value.
class RegistryValueTool final : public RegistryQueryTool {
public:
    std::optional<std::string> run(const std::vector<std::string>& arguments) const override {
        if (arguments.size() != 4 || arguments[0] != "query" || arguments[2] != "/v") return std::nullopt;
        const std::string& key = arguments[1];
        const std::size_t slash = key.find('\\');
        const std::string hive_name = key.substr(0, slash);
        HKEY hive = nullptr;
        if (hive_name == "HKLM" || hive_name == "HKEY_LOCAL_MACHINE") {
            hive = HKEY_LOCAL_MACHINE;
        } else if (hive_name == "HKCU" || hive_name == "HKEY_CURRENT_USER") {
            hive = HKEY_CURRENT_USER;
        } else {
            return std::nullopt;
        }
        const std::wstring subkey = slash == std::string::npos ? std::wstring() : wide_of_utf8(key.substr(slash + 1));
        const std::wstring name = wide_of_utf8(arguments[3]);
        DWORD size = 0;
        // The tool's own answer for a key or value that isn't there: an
        // error on its error stream, nothing on its output.
        if (RegGetValueW(hive, subkey.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) {
            return std::string();
        }
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        if (RegGetValueW(hive, subkey.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(), &size) !=
            ERROR_SUCCESS) {
            return std::string();
        }
        value.resize(size / sizeof(wchar_t));
        while (!value.empty() && value.back() == L'\0') value.pop_back();
        return "\r\n" + key + "\r\n    " + arguments[3] + "    REG_SZ    " + utf8_of_wide(value) + "\r\n\r\n";
    }
};

#else

// This platform has no registry, so there is no tool to start.
class NoRegistryQueryTool final : public RegistryQueryTool {
public:
    std::optional<std::string> run(const std::vector<std::string>&) const override { return std::nullopt; }
};

#endif

}  // namespace

const RegistryQueryTool& system_registry_query_tool() {
#ifdef _WIN32
    static const RegistryValueTool tool;
#else
    static const NoRegistryQueryTool tool;
#endif
    return tool;
}

}  // namespace skv
