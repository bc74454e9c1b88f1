#include "skv/app/package/package_files.h"

#include <algorithm>
#include <system_error>

#include "skv/core/long_paths.h"
#include "skv/core/unicode_text.h"
#include "skv/core/ascii_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// Decodes UTF-8 into code points; invalid bytes become U+FFFD.
std::u32string code_points(std::string_view text) {
    const std::string valid = unicode::utf8_lossy(text, unicode::Utf8Repair::EachBrokenRun);
    std::u32string out;
    for (std::size_t i = 0; i < valid.size();) {
        const auto [length, code] = unicode::next_utf8(valid, i);
        out.push_back(code.value_or(U'\uFFFD'));
        i += length;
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

struct Listing {
    const fs::path& root;
    // The root as the file system resolves it: what a link may lead into.
    fs::path real_root;
    std::vector<std::string>& out;
    const std::optional<fs::path>& skip;
    std::vector<std::string>* outside_links;
    // The canonical folders being walked, so that a link that leads back to
    // one of them is not followed round in a circle.
    std::vector<fs::path> open_folders;
};

Result<void, std::string> list_folder(Listing& listing, const fs::path& folder);

bool same_path(const fs::path& a, const fs::path& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool path_inside(const fs::path& inner, const fs::path& outer) {
    auto [outer_end, inner_it] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return outer_end == outer.end();
}

// The path below the root, its parts joined with '/'. A part keeps every
// other character, so a name holding a backslash, on a system where that is
// no separator, stays one name.
std::string relative_text(const fs::path& root, const fs::path& path) {
    fs::path relative = path.lexically_relative(root);
    std::string first = relative.empty() ? std::string() : utf8_of_path(*relative.begin());
    if (relative.empty() || first == "..") relative = path;
    std::string text;
    for (const fs::path& part : relative) {
        if (!text.empty() && text.back() != '/') text += '/';
        text += utf8_of_path(part);
    }
    return unicode::utf8_lossy(text, unicode::Utf8Repair::EachBrokenRun);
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
                                           std::vector<std::string>& out, const std::optional<fs::path>& skip,
                                           std::vector<std::string>* outside_links) {
    std::error_code ec;
    fs::path real_root = fs::weakly_canonical(root, ec);
    if (ec) real_root = root;
    Listing listing{root, std::move(real_root), out, skip, outside_links, {}};
    return list_folder(listing, folder);
}

namespace {

Result<void, std::string> list_folder(Listing& listing, const fs::path& folder) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(folder, ec);
    std::vector<fs::path>& open_folders = listing.open_folders;
    if (!ec) {
        if (std::find(open_folders.begin(), open_folders.end(), canonical) != open_folders.end()) return {};
        open_folders.push_back(canonical);
    }
    ec.clear();
    fs::directory_iterator it(folder, ec);
    if (ec) return unexpected(path_error_message(folder, ec));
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
        if (listing.skip && same_path(entry.path(), *listing.skip)) continue;
        std::error_code type_ec;
        const bool folder_entry = fs::is_directory(entry.path(), type_ec);
        // A file the system can't reach for its path's length would be left
        // out of the package without a word.
        if (type_ec) {
            if (auto too_long = path_too_long_text(entry.path())) {
                return unexpected(fmt::format("{} can't be read: {}", relative_text(listing.root, entry.path()), *too_long));
            }
        }
        // A link is followed only while it stays inside the root: one that
        // leads elsewhere (a system folder, a file of another project) would
        // put what it reaches into a package that nobody meant to ship.
        // Folders are resolved too, for links the system doesn't call links.
        if (folder_entry || entry.is_symlink(type_ec)) {
            std::error_code real_ec;
            const fs::path real = fs::canonical(entry.path(), real_ec);
            if (!real_ec && !path_inside(real, listing.real_root)) {
                if (listing.outside_links) listing.outside_links->push_back(relative_text(listing.root, entry.path()));
                continue;
            }
        }
        if (folder_entry) {
            SKV_TRY(list_folder(listing, entry.path()));
            continue;
        }
        if (!fs::is_regular_file(entry.path(), type_ec)) continue;
        listing.out.push_back(relative_text(listing.root, entry.path()));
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
