#include "skv/app/editor/source_highlight.h"

#include <unicode/uchar.h>

#include <array>

#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace {

namespace colours = source_colours;

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The character at `at` and its length in bytes; a byte that begins no
// well-formed sequence is one character of its own.
struct Char {
    std::size_t length = 1;
    std::optional<char32_t> code;
};

Char char_at(std::string_view text, std::size_t at) {
    const auto [length, code] = unicode::next_utf8(text, at);
    return {length, code};
}

bool is_alphabetic(const Char& c) { return c.code && u_isUAlphabetic(static_cast<UChar32>(*c.code)); }
bool is_alphanumeric(const Char& c) {
    return c.code && (u_isUAlphabetic(static_cast<UChar32>(*c.code)) || u_isdigit(static_cast<UChar32>(*c.code)) ||
                      u_getIntPropertyValue(static_cast<UChar32>(*c.code), UCHAR_GENERAL_CATEGORY) == U_OTHER_NUMBER ||
                      u_getIntPropertyValue(static_cast<UChar32>(*c.code), UCHAR_GENERAL_CATEGORY) == U_LETTER_NUMBER);
}
bool is_space(const Char& c) { return c.code && unicode::is_white_space(*c.code); }
bool is_upper(const Char& c) { return c.code && u_isUUppercase(static_cast<UChar32>(*c.code)); }

// Appends runs, extending the last one when the colour repeats.
class RunWriter {
public:
    explicit RunWriter(std::vector<ColourRun>& runs) : runs_(runs) {}
    void add(std::size_t begin, std::size_t end, Rgba colour) {
        if (end <= begin) return;
        if (!runs_.empty() && runs_.back().colour == colour && runs_.back().end == begin) {
            runs_.back().end = end;
            return;
        }
        runs_.push_back({begin, end, colour});
    }

private:
    std::vector<ColourRun>& runs_;
};

constexpr std::array<std::string_view, 22> kLuaKeywords = {
    "and", "break", "do",  "else", "elseif", "end",    "false",  "for",  "function", "goto",  "if",
    "in",  "local", "nil", "not",  "or",     "repeat", "return", "then", "true",     "until", "while"};

bool is_lua_keyword(std::string_view name) {
    for (std::string_view keyword : kLuaKeywords) {
        if (keyword == name) return true;
    }
    return false;
}

// The end of a long bracket of `level` whose body starts at `from`: after
// its close, or the end of the text.
std::size_t long_bracket_end(std::string_view text, std::size_t from, std::size_t level) {
    std::string close(level + 2, '=');
    close.front() = ']';
    close.back() = ']';
    const std::size_t found = text.find(close, from);
    return found == std::string_view::npos ? text.size() : found + close.size();
}

// A run of blanks is plain; any other character is punctuation. Answers
// where the run ends.
std::size_t add_blank_or_punctuation(std::string_view text, std::size_t at, Char first, RunWriter& out) {
    std::size_t end = at + first.length;
    if (!is_space(first)) {
        out.add(at, end, colours::kPunctuation);
        return end;
    }
    while (end < text.size()) {
        const Char next = char_at(text, end);
        if (!is_space(next)) break;
        end += next.length;
    }
    out.add(at, end, colours::kPlain);
    return end;
}

void highlight_lua(std::string_view text, RunWriter& out) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("--")) {
            std::size_t end;
            if (auto level = long_bracket_level(rest.substr(2))) {
                end = long_bracket_end(text, at + 2 + *level + 2, *level);
            } else {
                const std::size_t line_feed = text.find('\n', at);
                end = line_feed == std::string_view::npos ? text.size() : line_feed;
            }
            out.add(at, end, colours::kComment);
            at = end;
            continue;
        }
        if (auto level = long_bracket_level(rest)) {
            const std::size_t end = long_bracket_end(text, at + *level + 2, *level);
            out.add(at, end, colours::kString);
            at = end;
            continue;
        }
        const char c = text[at];
        if (c == '"' || c == '\'') {
            std::size_t end = at + 1;
            while (end < text.size()) {
                if (text[end] == '\n') break;
                if (text[end] == c) {
                    ++end;
                    break;
                }
                if (text[end] == '\\' && end + 1 < text.size() && text[end + 1] != '\n') {
                    end += 2;
                    continue;
                }
                ++end;
            }
            out.add(at, end, colours::kString);
            at = end;
            continue;
        }
        if (ascii_digit(c) || (c == '.' && at + 1 < text.size() && ascii_digit(text[at + 1]))) {
            std::size_t end = at + 1;
            while (end < text.size()) {
                const char next = text[end];
                const bool exponent_sign = (next == '+' || next == '-') && (text[end - 1] == 'e' || text[end - 1] == 'E');
                if (!ascii_letter(next) && !ascii_digit(next) && next != '.' && !exponent_sign) break;
                ++end;
            }
            out.add(at, end, colours::kNumber);
            at = end;
            continue;
        }
        const Char first = char_at(text, at);
        if (c == '_' || is_alphabetic(first)) {
            std::size_t end = at + first.length;
            while (end < text.size()) {
                const Char next = char_at(text, end);
                if (text[end] != '_' && !is_alphanumeric(next)) break;
                end += next.length;
            }
            const std::string_view name = text.substr(at, end - at);
            Rgba colour = colours::kPlain;
            if (is_lua_keyword(name)) {
                colour = colours::kKeyword;
            } else if (name == "self") {
                colour = colours::kSelf;
            } else if (end < text.size() && text[end] == '(') {
                colour = colours::kCall;
            } else if (is_upper(first)) {
                colour = colours::kCapitalised;
            }
            out.add(at, end, colour);
            at = end;
            continue;
        }
        at = add_blank_or_punctuation(text, at, first, out);
    }
}

bool xml_name_char(std::string_view text, std::size_t at, std::string_view extra, std::size_t& length) {
    const Char next = char_at(text, at);
    length = next.length;
    return is_alphanumeric(next) || (next.length == 1 && extra.find(text[at]) != std::string_view::npos);
}

std::size_t xml_name_end(std::string_view text, std::size_t at, std::string_view extra) {
    std::size_t length = 1;
    while (at < text.size() && xml_name_char(text, at, extra, length)) at += length;
    return at;
}

void highlight_xml(std::string_view text, RunWriter& out) {
    bool inside_tag = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            const std::size_t close = text.find("-->", at);
            const std::size_t end = close == std::string_view::npos ? text.size() : close + 3;
            out.add(at, end, colours::kComment);
            at = end;
            continue;
        }
        const char c = text[at];
        if (c == '<') {
            std::size_t end = at + 1;
            if (end < text.size() && text[end] == '/') ++end;
            end = xml_name_end(text, end, "!-:?_");
            out.add(at, end, colours::kKeyword);
            inside_tag = true;
            at = end;
            continue;
        }
        if (!inside_tag) {
            const std::size_t next_tag = text.find('<', at);
            const std::size_t end = next_tag == std::string_view::npos ? text.size() : next_tag;
            out.add(at, end, colours::kPlain);
            at = end;
            continue;
        }
        if (c == '>' || rest.starts_with("/>")) {
            const std::size_t end = at + (c == '>' ? 1 : 2);
            out.add(at, end, colours::kKeyword);
            inside_tag = false;
            at = end;
            continue;
        }
        if (c == '"' || c == '\'') {
            const std::size_t close = text.find(c, at + 1);
            const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
            out.add(at, end, colours::kString);
            at = end;
            continue;
        }
        const Char first = char_at(text, at);
        if (c == '_' || is_alphabetic(first)) {
            const std::size_t end = xml_name_end(text, at + first.length, "-.:_");
            out.add(at, end, colours::kCall);
            at = end;
            continue;
        }
        at = add_blank_or_punctuation(text, at, first, out);
    }
}

void highlight_toc(std::string_view text, RunWriter& out) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t line_feed = text.find('\n', at);
        const std::size_t end = line_feed == std::string_view::npos ? text.size() : line_feed + 1;
        std::string_view line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        const std::size_t colon = line.find(':');
        if (line.size() >= 2 && line.starts_with("##") && colon != std::string_view::npos) {
            out.add(at, at + colon + 1, colours::kCapitalised);
            out.add(at + colon + 1, end, colours::kString);
        } else if (line.starts_with("#")) {
            out.add(at, end, colours::kComment);
        } else {
            out.add(at, end, colours::kPlain);
        }
        at = end;
    }
}

// Whether the character before `at` ends a path's search backwards.
bool stops_path(std::string_view text, std::size_t at) {
    const auto [length, code] = unicode::previous_utf8(text, at);
    if (is_space(Char{length, code})) return true;
    return length == 1 && std::string_view("\"'(,<>[]").find(text[at - 1]) != std::string_view::npos;
}

void find_locations_of(std::string_view text, std::string_view marker, std::vector<ErrorLocation>& found) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t hit = text.find(marker, from);
        if (hit == std::string_view::npos) return;
        from = hit + marker.size();
        std::size_t digits_end = from;
        while (digits_end < text.size() && ascii_digit(text[digits_end])) ++digits_end;
        if (digits_end == from) continue;
        std::size_t start = hit;
        while (start > 0 && !stops_path(text, start)) {
            start = unicode::char_start_at_or_before(text, start - 1);
        }
        std::uint64_t line = 0;
        bool fits = true;
        for (std::size_t i = from; i < digits_end; ++i) {
            const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
            if (line > (UINT64_MAX - digit) / 10) {
                fits = false;
                break;
            }
            line = line * 10 + digit;
        }
        if (!fits) continue;
        std::string_view path = text.substr(start, hit + marker.size() - 1 - start);
        while (path.starts_with("@")) path.remove_prefix(1);
        while (path.starts_with("...")) path.remove_prefix(3);
        found.push_back({unicode::replace_all(path, "\\", "/"), line});
    }
}

}  // namespace

SourceLanguage source_language_of(const std::filesystem::path& path) {
    const std::string name = utf8_of_path(path.filename());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return SourceLanguage::Plain;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = ascii_lower(c);
    if (extension == "lua") return SourceLanguage::Lua;
    if (extension == "xml") return SourceLanguage::Xml;
    if (extension == "toc") return SourceLanguage::Toc;
    return SourceLanguage::Plain;
}

std::string_view source_language_name(SourceLanguage language) {
    switch (language) {
    case SourceLanguage::Lua: return "Lua";
    case SourceLanguage::Xml: return "XML";
    case SourceLanguage::Toc: return "TOC";
    case SourceLanguage::Plain: break;
    }
    return "Plain text";
}

std::optional<std::size_t> long_bracket_level(std::string_view text) {
    if (!text.starts_with("[")) return std::nullopt;
    std::size_t at = 1;
    while (at < text.size() && text[at] == '=') ++at;
    if (at >= text.size() || text[at] != '[') return std::nullopt;
    return at - 1;
}

ColouredText highlight_source(std::string_view text, SourceLanguage language) {
    ColouredText coloured;
    coloured.text = std::string(text);
    RunWriter out(coloured.runs);
    switch (language) {
    case SourceLanguage::Lua: highlight_lua(text, out); break;
    case SourceLanguage::Xml: highlight_xml(text, out); break;
    case SourceLanguage::Toc: highlight_toc(text, out); break;
    case SourceLanguage::Plain: out.add(0, text.size(), colours::kPlain); break;
    }
    return coloured;
}

std::vector<ErrorLocation> find_error_locations(std::string_view text) {
    std::vector<ErrorLocation> found;
    find_locations_of(text, ".lua:", found);
    find_locations_of(text, ".xml:", found);
    return found;
}

}  // namespace skv
