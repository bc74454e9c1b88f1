/*
 * Replaces personal names in report text with placeholders. The caller first fills a list through
 * add_redaction and add_wtf_redactions, which keep it sorted with the longest name first.
 * redact_report_text then sends the text through four passes, each working on the output of the
 * one before: profile folders, WTF account paths, battle tags and listed names. Every pass copies
 * the untouched stretch from `copied` up to a match, writes the placeholder and moves `copied`
 * past the match.
 */
#include "skv/app/report/report_redaction.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <initializer_list>

#include "skv/core/unicode_text.h"
#include "skv/core/ascii_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// In the order of the folder levels below WTF\Account; redact_account_paths takes one per level.
constexpr std::string_view kPlaceholders[] = {"<account>", "<realm>", "<character>"};

struct Decoded {
    UChar32 c = -1;  // -1 for a byte that begins no valid sequence
    std::size_t size = 1;
};

Decoded decode_at(std::string_view text, std::size_t i) {
    const auto [size, c] = unicode::next_utf8(text, i);
    return {c ? static_cast<UChar32>(*c) : -1, size};
}

// The character that ends just before `end` (end > 0), and where it begins.
std::pair<UChar32, std::size_t> decode_before(std::string_view text, std::size_t end) {
    const auto [size, c] = unicode::previous_utf8(text, end);
    return {c ? static_cast<UChar32>(*c) : -1, end - size};
}

bool is_ascii_letter(UChar32 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(UChar32 c) { return c >= '0' && c <= '9'; }

// The check for -1 comes first, so a broken byte is neither letter nor number and thus counts as a
// word boundary.
bool is_alphabetic(UChar32 c) { return c >= 0 && (is_ascii_letter(c) || u_hasBinaryProperty(c, UCHAR_ALPHABETIC)); }

bool is_numeric(UChar32 c) {
    if (c < 0) return false;
    if (is_ascii_digit(c)) return true;
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_alphanumeric(UChar32 c) { return is_alphabetic(c) || is_numeric(c); }
bool is_word_char(UChar32 c) { return c == '_' || is_alphanumeric(c); }

// An apostrophe inside a word (Mal'Ganis, O'Brien) belongs to the folder
// name; one with anything else on either side closes a quoted path.
bool apostrophe_inside_word(std::string_view text, std::size_t at, std::size_t start) {
    if (at <= start || at + 1 >= text.size()) return false;
    return is_word_char(decode_before(text, at).first) && is_word_char(decode_at(text, at + 1).c);
}

// Where a path component that begins at `start` ends.
std::size_t component_end(std::string_view text, std::size_t start) {
    // Going byte by byte is enough, as no byte of a multi-byte UTF-8 character equals one of these
    // ASCII marks. A space does not end a component, since folder names may hold one, so an
    // unquoted path runs on to the next separator, quote or line end.
    for (std::size_t i = start; i < text.size(); ++i) {
        switch (text[i]) {
            case '\\':
            case '/':
            case '"':
            case '\r':
            case '\n':
                return i;
            case '\'':
                if (!apostrophe_inside_word(text, i, start)) return i;
                break;
            default:
                break;
        }
    }
    return text.size();
}

// The earliest of two patterns at or after `from`; the later one's position
// is remembered so each is searched for once per occurrence.
class TwoPatternSearch {
public:
    TwoPatternSearch(std::string_view text, std::string_view a, std::string_view b) : text_(text), a_(a), b_(b) {}

    std::size_t next(std::size_t from) {
        // A remembered hit stays good until `from` passes it, so callers must not move `from`
        // backwards. Once a pattern gives npos it is not searched for again, and as npos is the
        // largest value, the minimum below picks the other pattern.
        if (next_a_ == kUnknown || (next_a_ != std::string_view::npos && next_a_ < from)) next_a_ = text_.find(a_, from);
        if (next_b_ == kUnknown || (next_b_ != std::string_view::npos && next_b_ < from)) next_b_ = text_.find(b_, from);
        return std::min(next_a_, next_b_);
    }

private:
    static constexpr std::size_t kUnknown = std::string_view::npos - 1;
    std::string_view text_, a_, b_;
    std::size_t next_a_ = kUnknown;
    std::size_t next_b_ = kUnknown;
};

// Searches a lower-cased copy but cuts from the original, so both must have the same length. In
// "C:\Users\Ann\Docs" the match is at 1, the folder name runs from 9 to 12, and the result is
// "%USERPROFILE%\Docs".
std::string redact_profile_folders(std::string_view in) {
    const std::string lower = ascii::lowered(in);
    TwoPatternSearch search(lower, ":\\users\\", ":/users/");
    std::string out;
    out.reserve(in.size());
    std::size_t copied = 0;
    std::size_t from = 0;
    for (std::size_t m; (m = search.next(from)) != std::string_view::npos;) {
        // The colon must follow a drive letter that is not part of an earlier replacement; testing
        // m first keeps m - 1 from wrapping.
        const bool drive = m >= 1 && m - 1 >= copied && is_ascii_letter(static_cast<unsigned char>(in[m - 1]));
        const std::size_t start = m + 8;
        const std::size_t end = component_end(in, start);
        if (drive && end > start) {
            out.append(in.substr(copied, m - 1 - copied));
            out += "%USERPROFILE%";
            copied = end;
        }
        from = std::max(m + 1, end);
    }
    out.append(in.substr(copied));
    return out;
}

// Replaces up to three folder names after WTF\Account. "WTF\Account\ME\Realm\Bob\x.lua" becomes
// "WTF\Account\<account>\<realm>\<character>\x.lua", while in
// "WTF\Account\ME\SavedVariables\x.lua" just the account changes.
std::string redact_account_paths(std::string_view in) {
    const std::string lower = ascii::lowered(in);
    TwoPatternSearch search(lower, "wtf\\account\\", "wtf/account/");
    std::string out;
    out.reserve(in.size());
    std::size_t copied = 0;
    std::size_t from = 0;
    for (std::size_t m; (m = search.next(from)) != std::string_view::npos;) {
        std::size_t start = m + 12;
        std::size_t stopped = start;
        for (std::string_view placeholder : kPlaceholders) {
            const std::size_t end = component_end(in, start);
            const std::string_view component = in.substr(start, end - start);
            // The walk down ends at a component that names no account, realm or character:
            // SavedVariables, a name with a dot, as files have, or a placeholder already in place.
            // The empty test must come before front().
            if (component.empty() || ascii::equals_ignoring_case(component, "SavedVariables") ||
                component.find('.') != std::string_view::npos || component.front() == '<') {
                stopped = start;
                break;
            }
            out.append(in.substr(copied, start - copied));
            out += placeholder;
            copied = end;
            stopped = end;
            // Only a separator leads to a deeper level; a quote or line end closes the path.
            if (end >= in.size() || (in[end] != '\\' && in[end] != '/')) break;
            start = end + 1;
        }
        from = std::max(m + 1, stopped);
    }
    out.append(in.substr(copied));
    return out;
}

// Replaces tags of 3 to 12 letters or digits, a '#' and 4 or 5 digits. In "seen Thrall#1234, ok"
// the '#' is at 11, the name starts at 5 and the digits end at 16, which gives "seen <BattleTag>,
// ok".
std::string redact_battle_tags(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t copied = 0;
    for (std::size_t h = in.find('#'); h != std::string_view::npos; h = in.find('#', h + 1)) {
        // The name: the alphanumeric run before the '#'; past 12 characters
        // it is no tag, so the walk back stops there.
        std::size_t name_start = h;
        std::size_t name_chars = 0;
        while (name_start > 0 && name_chars <= 12) {
            const auto [c, begin] = decode_before(in, name_start);
            if (!is_alphanumeric(c)) break;
            name_start = begin;
            ++name_chars;
        }
        std::size_t digits_end = h + 1;
        // Takes up to six digits, one more than a tag may have, so that a longer number fails the
        // length test below.
        while (digits_end < in.size() && digits_end - h - 1 <= 5 && is_ascii_digit(static_cast<unsigned char>(in[digits_end]))) {
            ++digits_end;
        }
        const std::size_t digits = digits_end - h - 1;
        // The name must begin with a letter, and no word character may touch the tag on either
        // side, so "x_Thrall#1234" stays as it is.
        const bool is_tag = name_chars >= 3 && name_chars <= 12 && is_alphabetic(decode_at(in, name_start).c) &&
                            (digits == 4 || digits == 5) &&
                            (digits_end >= in.size() || !is_word_char(decode_at(in, digits_end).c)) &&
                            (name_start == 0 || !is_word_char(decode_before(in, name_start).first)) &&
                            name_start >= copied;
        if (!is_tag) continue;
        out.append(in.substr(copied, name_start - copied));
        out += "<BattleTag>";
        copied = digits_end;
    }
    out.append(in.substr(copied));
    return out;
}

// Replaces whole words that match a listed name, ignoring ASCII case. The names are grouped by
// lower-cased first byte, so each position is compared with few of them, and the indexes in a
// group keep the order of the list.
std::string redact_listed_names(std::string_view in, const std::vector<Redaction>& list) {
    if (list.empty()) return std::string(in);
    std::array<std::vector<std::size_t>, 256> by_first_byte;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // An empty name has no first byte to group by and would match everywhere.
        if (list[i].name.empty()) continue;
        by_first_byte[static_cast<unsigned char>(ascii::to_lower(list[i].name.front()))].push_back(i);
    }
    std::string out;
    out.reserve(in.size());
    std::size_t copied = 0;
    std::size_t i = 0;
    bool after_word = false;
    while (i < in.size()) {
        // A match may begin only where no word character comes before, so "Ann" is not found in
        // "Joann"; the check on the character after `end` does the same for "Anna".
        if (!after_word) {
            const Redaction* match = nullptr;
            for (std::size_t index : by_first_byte[static_cast<unsigned char>(ascii::to_lower(in[i]))]) {
                const std::string& name = list[index].name;
                const std::size_t end = i + name.size();
                if (end > in.size()) continue;
                if (!unicode::is_char_start(in, end)) continue;
                if (!ascii::equals_ignoring_case(in.substr(i, name.size()), name)) continue;
                if (end < in.size() && is_word_char(decode_at(in, end).c)) continue;
                // The first hit wins. With the longest names first, "Ann Lee" is taken before
                // "Ann" can leave " Lee" behind.
                match = &list[index];
                break;
            }
            if (match) {
                out.append(in.substr(copied, i - copied));
                out += match->placeholder;
                i += match->name.size();
                copied = i;
                // Taken from the name that stood in the text, not from the placeholder, so the
                // boundary test goes on as if the name had been walked through.
                after_word = is_word_char(decode_before(match->name, match->name.size()).first);
                continue;
            }
        }
        const Decoded d = decode_at(in, i);
        after_word = is_word_char(d.c);
        i += d.size;
    }
    out.append(in.substr(copied));
    return out;
}

// Pairs each subfolder's display name, made valid UTF-8 for matching, with its real path for going
// deeper. A folder that can't be opened gives an empty result.
std::vector<std::pair<std::string, fs::path>> folders_in(const fs::path& folder) {
    std::vector<std::pair<std::string, fs::path>> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code kind_error;
        if (!it->is_directory(kind_error)) continue;
        std::string name = unicode::utf8_lossy(utf8_of_path(it->path().filename()));
        if (ascii::equals_ignoring_case(name, "SavedVariables")) continue;
        out.emplace_back(std::move(name), it->path());
    }
    return out;
}

}  // namespace

// Adds a trimmed name unless it is too short or already listed in another ASCII case; the
// placeholder given first then stays. A name with spaces is also added without them, so "Area 52"
// brings in "Area52". That second call can't recurse again, as its name holds no space.
void add_redaction(std::vector<Redaction>& list, std::string_view name, std::string_view placeholder) {
    const std::string_view trimmed = unicode::trim(name);
    std::size_t characters = 0;
    // Counts characters, not bytes, and stops at two. A single character would match too much
    // ordinary text, even one that takes three bytes.
    for (std::size_t i = 0; i < trimmed.size() && characters < 2; i = unicode::next_char_offset(trimmed, i)) ++characters;
    if (characters < 2) return;
    for (const Redaction& listed : list) {
        if (ascii::equals_ignoring_case(listed.name, trimmed)) return;
    }
    list.push_back({std::string(trimmed), std::string(placeholder)});
    if (trimmed.find(' ') != std::string_view::npos) {
        std::string joined;
        for (char c : trimmed) {
            if (c != ' ') joined.push_back(c);
        }
        add_redaction(list, joined, placeholder);
    }
    // redact_listed_names relies on this order to prefer the longer name. Names of equal byte
    // length keep the order in which they were added.
    std::stable_sort(list.begin(), list.end(),
                     [](const Redaction& a, const Redaction& b) { return a.name.size() > b.name.size(); });
}

// Walks WTF/Account/account/realm/character and lists the folder names. An account goes in before
// its realms, and a realm before its characters, so a name used at two levels of one branch keeps
// the outer placeholder.
void add_wtf_redactions(std::vector<Redaction>& list, const fs::path& client_folder) {
    for (const auto& [account, account_path] : folders_in(client_folder / "WTF" / "Account")) {
        add_redaction(list, account, "<account>");
        for (const auto& [realm, realm_path] : folders_in(account_path)) {
            add_redaction(list, realm, "<realm>");
            std::error_code ec;
            fs::directory_iterator it(realm_path, ec);
            // The realm's own name is already listed; an unreadable folder just adds no
            // characters.
            if (ec) continue;
            for (; it != fs::directory_iterator(); it.increment(ec)) {
                if (ec) break;
                std::error_code kind_error;
                if (!it->is_directory(kind_error)) continue;
                add_redaction(list, unicode::utf8_lossy(utf8_of_path(it->path().filename())), "<character>");
            }
        }
    }
}

// The order matters: redact_account_paths stops at a component that begins with '<'. If the listed
// names ran first, a replaced account would end its walk and leave an unlisted realm or character
// after it readable.
std::string redact_report_text(std::string_view text, const std::vector<Redaction>& list) {
    std::string out = redact_profile_folders(text);
    out = redact_account_paths(out);
    out = redact_battle_tags(out);
    return redact_listed_names(out, list);
}

}  // namespace skv
