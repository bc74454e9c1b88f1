/*
 * Rewrites the marked blocks of a Lua, XML or .toc file for a package: blocks such as debug end up
 * commented out, and their `non-` counterparts end up live. apply_build_blocks drives it. It first
 * cuts the do-not-package blocks out, then runs the text once per block name through the rewriter
 * for the file's kind, each pass working on the result of the one before. Nothing is kept between
 * calls, and warnings go into the caller's vector. to_crlf stands apart and settles the line
 * endings.
 */
#include "skv/app/package/package_blocks.h"

#include <fmt/format.h>

#include "skv/core/unicode_text.h"
#include "skv/core/ascii_text.h"

namespace skv {

namespace {

// lua_level is the run of '=' signs between the two brackets of a Lua long comment: "==" gives
// `--[==[` and `]==]`.
struct BlockName {
    std::string_view name;
    std::string_view lua_level;
};

// Debug and alpha need different levels. Lua ends a long comment only at a closing bracket of the
// same level, so an alpha block inside a debug block can close with `]=]` while the outer comment
// runs on to `]==]`.
constexpr BlockName kDebug{"debug", "=="};
constexpr BlockName kAlpha{"alpha", "="};
constexpr BlockName kNoLibStrip{"no-lib-strip", ""};

// Every "--[" + any '='s + "[@non-name@" opens up as "--@non-name@".
std::string open_lua_non_block(std::string_view text, std::string_view name) {
    std::string tail = fmt::format("[@non-{}@", name);
    std::string out;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = text.find("--[", pos);
        if (hit == std::string_view::npos) break;
        std::size_t k = hit + 3;
        while (k < text.size() && text[k] == '=') ++k;
        if (text.substr(k, tail.size()) == tail) {
            out.append(text.substr(pos, hit - pos));
            out.append(fmt::format("--@non-{}@", name));
            pos = k + tail.size();
        } else {
            // Some other long comment: copy just its "--[" and search on from there, so the rest
            // of it is still looked at.
            out.append(text.substr(pos, hit + 3 - pos));
            pos = hit + 3;
        }
    }
    out.append(text.substr(pos));
    return out;
}

// Every "--@end-non-name@]" + any '='s + "]" closes as "--@end-non-name@".
std::string close_lua_non_block(std::string_view text, std::string_view name) {
    std::string marker = fmt::format("--@end-non-{}@", name);
    std::string out;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = text.find(marker, pos);
        if (hit == std::string_view::npos) break;
        std::size_t k = hit + marker.size();
        out.append(text.substr(pos, k - pos));
        pos = k;
        if (k < text.size() && text[k] == ']') {
            std::size_t m = k + 1;
            while (m < text.size() && text[m] == '=') ++m;
            // Only a complete bracket is dropped. In "--@end-non-debug@]==]" pos jumps past
            // "]==]", while after "]==x" pos stays at the first ']' and those characters are
            // copied as text.
            if (m < text.size() && text[m] == ']') pos = m + 1;
        }
    }
    out.append(text.substr(pos));
    return out;
}

// With debug, `--@debug@` becomes `--[==[@debug@` and `--@end-debug@` becomes `--@end-debug@]==]`,
// which puts everything between them in one long comment.
std::string lua_blocks(std::string text, const BlockName& block) {
    std::string_view name = block.name;
    std::string level(block.lua_level);
    text = unicode::replace_all(text, fmt::format("--@{}@", name), fmt::format("--[{}[@{}@", level, name));
    // An end marker already followed by "]" closes a comment in the source, so it is left alone; a
    // second bracket after it would be stray code.
    text = replace_unguarded(text, fmt::format("--@end-{}@", name), fmt::format("--@end-{}@]{}]", name, level),
                             std::nullopt, "]");
    text = open_lua_non_block(text, name);
    return close_lua_non_block(text, name);
}

// A marker that was a whole comment loses its inner edge, so one comment spans the block:
// `<!--@debug@-->` keeps its opening and `<!--@end-debug@-->` its closing. The non- markers gain
// the missing edge instead, unless the guard shows that they already have it.
std::string xml_blocks(std::string text, std::string_view name) {
    text = unicode::replace_all(text, fmt::format("<!--@{}@-->", name), fmt::format("<!--@{}@", name));
    text = unicode::replace_all(text, fmt::format("<!--@end-{}@-->", name), fmt::format("@end-{}@-->", name));
    text = replace_unguarded(text, fmt::format("<!--@non-{}@", name), fmt::format("<!--@non-{}@-->", name),
                             std::nullopt, "-->");
    return replace_unguarded(text, fmt::format("@end-non-{}@-->", name),
                             fmt::format("<!--@end-non-{}@-->", name), "<!--", std::nullopt);
}

}  // namespace

// Works on whole lines: the marker lines go too, with whatever else stands on them. Blocks don't
// nest, as the first end marker closes the block.
std::string remove_marked_blocks(std::string_view text, std::string_view start, std::string_view end,
                                 std::vector<std::string>& warnings, std::string_view path) {
    std::vector<std::string> kept;
    bool inside = false;
    for (std::string& line : unicode::split(text, '\n')) {
        if (inside) {
            if (unicode::contains(line, end)) inside = false;
        } else if (unicode::contains(line, start)) {
            // A line that holds both markers is dropped alone and opens no block.
            inside = !unicode::contains(line, end);
        } else {
            kept.push_back(std::move(line));
        }
    }
    if (inside)
        warnings.push_back(
            fmt::format("{}: a `{}` block has no `{}`; everything after it was left out", path, start, end));
    return unicode::join(kept, "\n");
}

std::string replace_unguarded(std::string_view text, std::string_view find, std::string_view replacement,
                              std::optional<std::string_view> guard_before,
                              std::optional<std::string_view> guard_after) {
    // An empty search text would match at pos without moving it on, and the loop would not end.
    if (find.empty()) return std::string(text);
    std::string out;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = text.find(find, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        bool guarded = false;
        // The guard is compared with the last four bytes already written, so guard_before has to
        // be four bytes long, as "<!--" is.
        if (guard_before && out.size() >= 4 && std::string_view(out).substr(out.size() - 4) == *guard_before)
            guarded = true;
        if (guard_after && text.substr(hit + find.size()).substr(0, guard_after->size()) == *guard_after)
            guarded = true;
        out.append(guarded ? find : replacement);
        pos = hit + find.size();
    }
    out.append(text.substr(pos));
    return out;
}

// A marker counts only when it is alone on its line, and marker lines stay as they are. A block
// with no end marker runs to the end of the text.
std::string toc_block_lines(std::string_view text, std::string_view name, TocBlockMode mode) {
    std::string start = fmt::format("#@{}@", name);
    std::string end = fmt::format("#@end-{}@", name);
    std::vector<std::string> lines = unicode::split(text, '\n');
    bool inside = false;
    for (std::string& line : lines) {
        std::string_view trimmed = ascii::trim(line);
        if (trimmed == start) {
            inside = true;
        } else if (trimmed == end) {
            inside = false;
        } else if (inside) {
            if (mode == TocBlockMode::Comment) {
                line.insert(line.begin(), '#');
            } else {
                // Takes off one '#' and then one space, so both "# Core.lua" and "#Core.lua"
                // become "Core.lua".
                if (!line.empty() && line.front() == '#') line.erase(line.begin());
                if (!line.empty() && line.front() == ' ') line.erase(line.begin());
            }
        }
    }
    return unicode::join(lines, "\n");
}

std::string apply_build_blocks(std::string_view input, PackageFileKind kind, bool keep_alpha, bool nolib,
                               std::string_view path, std::vector<std::string>& warnings) {
    if (kind == PackageFileKind::Text) return std::string(input);
    std::string text;
    switch (kind) {
        case PackageFileKind::Lua:
            text = remove_marked_blocks(input, "--@do-not-package@", "--@end-do-not-package@", warnings, path);
            break;
        case PackageFileKind::Xml:
            text = remove_marked_blocks(input, "<!--@do-not-package@-->", "<!--@end-do-not-package@-->",
                                        warnings, path);
            break;
        default:
            text = remove_marked_blocks(input, "#@do-not-package@", "#@end-do-not-package@", warnings, path);
            break;
    }
    // Debug blocks are closed in every package. With keep_alpha the alpha blocks stay as written,
    // and so do the no-lib-strip blocks without nolib.
    std::vector<BlockName> names{kDebug};
    if (!keep_alpha) names.push_back(kAlpha);
    if (nolib && kind != PackageFileKind::Lua) names.push_back(kNoLibStrip);
    for (const BlockName& block : names) {
        if (kind == PackageFileKind::Lua) {
            text = lua_blocks(std::move(text), block);
        } else if (kind == PackageFileKind::Xml) {
            text = xml_blocks(std::move(text), block.name);
        } else {
            text = toc_block_lines(text, block.name, TocBlockMode::Comment);
            if (block.name != kNoLibStrip.name)
                text = toc_block_lines(text, fmt::format("non-{}", block.name), TocBlockMode::Uncomment);
        }
    }
    return text;
}

std::string to_crlf(std::string_view input) {
    // Existing CRLF pairs become LF first, else the loop below would turn "\r\n" into "\r\r\n".
    std::string text = unicode::replace_all(input, "\r\n", "\n");
    if (text.empty()) return text;
    // One final newline is taken off because one is put back below, so "a" and "a\n" both give
    // "a\r\n". Empty input stays empty.
    if (text.back() == '\n') text.pop_back();
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (char c : text) {
        if (c == '\n') out.append("\r\n");
        else out.push_back(c);
    }
    out.append("\r\n");
    return out;
}

}  // namespace skv
