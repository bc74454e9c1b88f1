#include "platform/path_rules.h"

namespace skv::platform {

namespace {

bool is_separator(char c, PathRules rules) { return c == '/' || (rules == PathRules::Windows && c == '\\'); }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:" at the start of the text.
bool starts_with_drive(std::string_view text) { return text.size() >= 2 && is_drive_letter(text[0]) && text[1] == ':'; }

// Where a share's root ends: after the server and share components that
// start at `at`, and the separator after them.
std::size_t after_server_and_share(std::string_view text, std::size_t at) {
    for (int part = 0; part < 2; ++part) {
        while (at < text.size() && !is_separator(text[at], PathRules::Windows)) ++at;
        if (at < text.size()) ++at;
    }
    return at;
}

// The length of the text's root on Windows: "C:\", "\\server\share\",
// "\\?\C:\" or "\\?\UNC\server\share\"; 0 when it has none.
std::size_t windows_root_length(std::string_view text) {
    const auto sep = [](char c) { return is_separator(c, PathRules::Windows); };
    if (text.size() >= 4 && sep(text[0]) && sep(text[1]) && text[2] == '?' && sep(text[3])) {
        const std::string_view rest = text.substr(4);
        if (starts_with_drive(rest)) return 4 + (rest.size() > 2 && sep(rest[2]) ? 3 : 2);
        if (rest.size() >= 4 && (rest.substr(0, 3) == "UNC" || rest.substr(0, 3) == "unc") && sep(rest[3])) {
            return after_server_and_share(text, 8);
        }
        return 4;
    }
    if (text.size() >= 2 && sep(text[0]) && sep(text[1])) return after_server_and_share(text, 2);
    if (starts_with_drive(text) && text.size() >= 3 && sep(text[2])) return 3;
    return 0;
}

}  // namespace

bool is_absolute_path_text(std::string_view text, PathRules rules) {
    if (rules == PathRules::Posix) return !text.empty() && text.front() == '/';
    return windows_root_length(text) > 0;
}

std::string last_path_component(std::string_view text, PathRules rules) {
    const std::size_t root = rules == PathRules::Windows ? windows_root_length(text) : 0;
    std::size_t end = text.size();
    while (end > root && is_separator(text[end - 1], rules)) --end;
    if (end <= root) return {};
    std::size_t start = end;
    while (start > root && !is_separator(text[start - 1], rules)) --start;
    const std::string_view name = text.substr(start, end - start);
    if (name == "." || (rules == PathRules::Windows && start == 0 && starts_with_drive(name) && name.size() == 2)) {
        return {};
    }
    return std::string(name);
}

}  // namespace skv::platform
