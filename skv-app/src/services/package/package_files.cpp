#include "skv/app/package/package_files.h"

#include <algorithm>
#include <system_error>

#include "skv/core/unicode_text.h"
#include "skv/core/ascii_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// Decodes UTF-8 into code points; invalid bytes become U+FFFD.
std::u32string code_points(std::string_view text) {
    std::string valid = unicode::utf8_lossy(text, unicode::Utf8Repair::EachBrokenRun);
    std::u32string out;
    for (std::size_t i = 0; i < valid.size();) {
        unsigned char c = static_cast<unsigned char>(valid[i]);
        std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n && i + k < valid.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

struct GlobToken {
    enum class Kind { Star, Any, Class, Literal };
    Kind kind = Kind::Literal;
    char32_t literal = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;

    bool matches(char32_t ch) const {
        if (kind == Kind::Any) return true;
        if (kind == Kind::Literal) return ch == literal;
        bool member = false;
        for (const auto& [low, high] : ranges)
            if (ch >= low && ch <= high) member = true;
        return member != negated;
    }
};

std::vector<GlobToken> glob_tokens(const std::u32string& pattern) {
    std::vector<GlobToken> tokens;
    for (std::size_t p = 0; p < pattern.size();) {
        GlobToken token;
        char32_t c = pattern[p];
        if (c == U'*') {
            token.kind = GlobToken::Kind::Star;
            ++p;
        } else if (c == U'?') {
            token.kind = GlobToken::Kind::Any;
            ++p;
        } else {
            // The first ']' at least two characters after '[' closes a class.
            std::size_t close = std::u32string::npos;
            if (c == U'[' && pattern.size() - p >= 3)
                for (std::size_t k = p + 2; k < pattern.size(); ++k)
                    if (pattern[k] == U']') {
                        close = k;
                        break;
                    }
            if (close == std::u32string::npos) {
                token.literal = c;
                ++p;
            } else {
                token.kind = GlobToken::Kind::Class;
                std::size_t m = p + 1;
                token.negated = pattern[m] == U'!' || pattern[m] == U'^';
                if (token.negated) ++m;
                if (token.negated && m == close) {
                    token.kind = GlobToken::Kind::Any;
                }
                while (m < close) {
                    if (m + 2 < close && pattern[m + 1] == U'-') {
                        token.ranges.emplace_back(pattern[m], pattern[m + 2]);
                        m += 3;
                    } else {
                        token.ranges.emplace_back(pattern[m], pattern[m]);
                        ++m;
                    }
                }
                p = close + 1;
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// A star matches any run, '/' included, so trying every run shortest first
// gives the same answer as resuming from the last star only; that keeps a
// library's pattern from costing more than pattern length times path length.
bool glob_match_chars(const std::u32string& pattern, const std::u32string& path) {
    std::vector<GlobToken> tokens = glob_tokens(pattern);
    std::size_t t = 0, s = 0;
    std::size_t star_t = std::string::npos, star_s = 0;
    while (s < path.size()) {
        if (t < tokens.size() && tokens[t].kind == GlobToken::Kind::Star) {
            star_t = t++;
            star_s = s;
        } else if (t < tokens.size() && tokens[t].matches(path[s])) {
            ++t;
            ++s;
        } else if (star_t != std::string::npos) {
            t = star_t + 1;
            s = ++star_s;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == GlobToken::Kind::Star) ++t;
    return t == tokens.size();
}

std::string prepare_pattern(std::string_view pattern) {
    while (pattern.substr(0, 2) == "./") pattern.remove_prefix(2);
    while (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == "/*") pattern.remove_suffix(2);
    while (!pattern.empty() && pattern.back() == '/') pattern.remove_suffix(1);
    return std::string(pattern);
}

Result<void, std::string> list_folder(const fs::path& root, const fs::path& folder, std::vector<std::string>& out,
                                      const std::optional<fs::path>& skip, std::vector<fs::path>& open_folders);

bool same_path(const fs::path& a, const fs::path& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

bool pattern_matches(std::string_view pattern, std::string_view path) {
    return glob_match_chars(code_points(pattern), code_points(path));
}

std::optional<std::string> first_matching_pattern(const std::vector<std::string>& patterns,
                                                  std::string_view path) {
    for (const std::string& pattern : patterns) {
        std::string prepared = prepare_pattern(pattern);
        if (prepared.empty()) continue;
        if (pattern_matches(prepared, path) || pattern_matches(prepared + "/*", path)) return pattern;
    }
    return std::nullopt;
}

Result<void, std::string> list_addon_files(const fs::path& root, const fs::path& folder,
                                           std::vector<std::string>& out,
                                           const std::optional<fs::path>& skip) {
    std::vector<fs::path> open_folders;
    return list_folder(root, folder, out, skip, open_folders);
}

namespace {

// `open_folders` holds the canonical folders being walked, so a link that
// leads back to one of them is not followed round in a circle.
Result<void, std::string> list_folder(const fs::path& root, const fs::path& folder, std::vector<std::string>& out,
                                      const std::optional<fs::path>& skip, std::vector<fs::path>& open_folders) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(folder, ec);
    if (!ec) {
        if (std::find(open_folders.begin(), open_folders.end(), canonical) != open_folders.end()) return {};
        open_folders.push_back(canonical);
    }
    ec.clear();
    fs::directory_iterator it(folder, ec);
    if (ec) return unexpected(ec.message());
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename().native() < b.path().filename().native();
    });
    for (const fs::directory_entry& entry : entries) {
        std::string name = unicode::utf8_lossy(utf8_of_path(entry.path().filename()), unicode::Utf8Repair::EachBrokenRun);
        if (!name.empty() && name.front() == '.') continue;
        if (skip && same_path(entry.path(), *skip)) continue;
        std::error_code type_ec;
        if (fs::is_directory(entry.path(), type_ec)) {
            SKV_TRY(list_folder(root, entry.path(), out, skip, open_folders));
            continue;
        }
        if (!fs::is_regular_file(entry.path(), type_ec)) continue;
        fs::path relative = entry.path().lexically_relative(root);
        std::string text = utf8_of_path(relative);
        if (relative.empty() || text.rfind("..", 0) == 0) text = utf8_of_path(entry.path());
        std::replace(text.begin(), text.end(), '\\', '/');
        out.push_back(unicode::utf8_lossy(text, unicode::Utf8Repair::EachBrokenRun));
    }
    if (!open_folders.empty() && open_folders.back() == canonical) open_folders.pop_back();
    return {};
}

}  // namespace

std::optional<std::string> toc_interface_value(std::string_view file_text) {
    for (std::string_view raw : unicode::split_lines(file_text)) {
        std::string_view line = ascii::trim(raw);
        if (line.size() < 2 || line.substr(0, 2) != "##") continue;
        std::size_t colon = line.find(':', 2);
        if (colon == std::string_view::npos) continue;
        if (ascii::lowered(ascii::trim(line.substr(2, colon - 2))) != "interface") continue;
        return std::string(ascii::trim(line.substr(colon + 1)));
    }
    return std::nullopt;
}

}  // namespace skv
