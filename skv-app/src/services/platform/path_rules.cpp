#include "platform/path_rules.h"

#include <vector>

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

// The path's root in one spelling: separators as backslashes and a drive
// letter in upper case on Windows; "/" or nothing on POSIX. A Windows path
// may also start at the current drive's root ("\x") or at a drive's current
// folder ("C:x").
std::string comparable_root(std::string_view text, PathRules rules, std::size_t& length) {
    if (rules == PathRules::Posix) {
        length = !text.empty() && text.front() == '/' ? 1 : 0;
        return std::string(text.substr(0, length));
    }
    length = windows_root_length(text);
    if (length == 0 && starts_with_drive(text)) length = 2;
    if (length == 0 && !text.empty() && is_separator(text.front(), rules)) length = 1;
    std::string root(text.substr(0, length));
    for (char& c : root) {
        if (c == '/') c = '\\';
    }
    // The drive letter, after a "\\?\" prefix or at the start.
    const std::size_t drive = root.starts_with("\\\\?\\") ? 4 : 0;
    if (starts_with_drive(std::string_view(root).substr(drive)) && root[drive] >= 'a' && root[drive] <= 'z') {
        root[drive] = static_cast<char>(root[drive] - 'a' + 'A');
    }
    // A share's root is the same with or without its closing separator.
    if (root.starts_with("\\\\") && !starts_with_drive(std::string_view(root).substr(drive)) && root.size() > 4 &&
        root.back() == '\\') {
        root.pop_back();
    }
    return root;
}

// The names after the root, without empty and "." components.
std::vector<std::string_view> path_names(std::string_view text, PathRules rules) {
    std::vector<std::string_view> names;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = at;
        while (end < text.size() && !is_separator(text[end], rules)) ++end;
        const std::string_view name = text.substr(at, end - at);
        if (!name.empty() && name != ".") names.push_back(name);
        at = end + 1;
    }
    return names;
}

}  // namespace

bool same_path_text(std::string_view a, std::string_view b, PathRules rules) {
    std::size_t root_a = 0;
    std::size_t root_b = 0;
    if (comparable_root(a, rules, root_a) != comparable_root(b, rules, root_b)) return false;
    return path_names(a.substr(root_a), rules) == path_names(b.substr(root_b), rules);
}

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
