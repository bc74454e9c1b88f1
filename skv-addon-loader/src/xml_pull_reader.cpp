/*
 * Cuts an XML document into events by scanning forward from one bracket to the next. next() looks
 * at the byte after "<" and hands over to the reader for that kind of markup, which finds its
 * closing characters, moves position_ past them and returns views into the document, so the
 * document must outlive the events. open_names_ stacks the start tags still open, and an end tag
 * is checked against the last of them. Attribute parts and raw text are left undecoded in the
 * events; the caller passes them, with their content_position, to read_attributes and
 * append_unescaped.
 */
#include "xml_pull_reader.h"

#include <fmt/format.h>

#include <cstring>
#include <unordered_map>

#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"

namespace skv::xml {

namespace {

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

Event make_event(EventKind kind, std::size_t position, std::string_view name = {}, std::string_view content = {},
                 std::size_t content_position = 0) {
    Event event;
    event.kind = kind;
    event.position = position;
    event.name = name;
    event.content = content;
    event.content_position = content_position;
    return event;
}

Fault syntax_fault(std::size_t position, std::string_view text) {
    return {position, fmt::format("syntax error: {}", text)};
}

Fault structure_fault(std::size_t position, std::string text) {
    return {position, "ill-formed document: " + std::move(text)};
}

// A start past the end counts as not found, so callers may add the length of an opening mark to a
// position without a check of their own.
std::size_t find_from(std::string_view text, std::string_view needle, std::size_t from) {
    return from > text.size() ? std::string_view::npos : text.find(needle, from);
}

// A character reference's number ("65", "x41"): the code point or the text
// that says what is wrong with it.
Result<char32_t, std::string> read_character_reference(std::string_view number) {
    // Only a lower-case "x" switches to hexadecimal: "x41" gives 4 * 16 + 1 = 65, as "65" does,
    // while "X41" stops at the "X" as an invalid decimal digit.
    unsigned radix = 10;
    if (number.starts_with('x')) {
        number.remove_prefix(1);
        radix = 16;
    }
    if (number.starts_with('+') || number.starts_with('-')) return unexpected(std::string("unexpected number sign"));
    // Tested after the prefix is gone, so "" and "x" end in the same fault.
    if (number.empty()) return unexpected(std::string("invalid number: cannot parse integer from empty string"));
    std::uint64_t code = 0;
    for (char c : number) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (radix == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (radix == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return unexpected(std::string("invalid number: invalid digit found in string"));
        }
        code = code * radix + digit;
        // Tested after each digit, so code is at most 0xFFFFFFFF before the next multiplication
        // and the 64-bit value can't wrap, however many digits follow.
        if (code > 0xFFFFFFFFu) {
            return unexpected(std::string("invalid number: number too large to fit in target type"));
        }
    }
    if (code == 0) return unexpected(std::string("0x0 character is not allowed"));
    // Surrogates and numbers past the last code point have no UTF-8 form. The fault shows the
    // number in decimal: "xD800" is reported as 55296.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return unexpected(fmt::format("`{}` is not a valid codepoint", code));
    }
    return static_cast<char32_t>(code);
}

}  // namespace

Result<Event, Fault> PullReader::next() {
    // Eof comes back on every further call. It is returned even while elements are open; the
    // caller has to notice those.
    if (position_ >= document_.size()) return make_event(EventKind::Eof, document_.size());
    std::size_t start = position_;
    // A text run reaches to the next "<" or to the end of the document. It is returned raw,
    // references included.
    if (document_[start] != '<') {
        const void* bracket = std::memchr(document_.data() + start, '<', document_.size() - start);
        std::size_t end = bracket ? static_cast<std::size_t>(static_cast<const char*>(bracket) - document_.data())
                                  : document_.size();
        position_ = end;
        return make_event(EventKind::Text, start, {}, document_.substr(start, end - start), start);
    }
    // A "<" as the very last byte has no byte after it to look at; it falls through to
    // read_start_tag, which reports an unclosed tag.
    if (start + 1 < document_.size()) {
        switch (document_[start + 1]) {
            case '!': return read_bang(start);
            case '?': return read_question(start);
            case '/': return read_end_tag(start);
            default: break;
        }
    }
    return read_start_tag(start);
}

Result<Event, Fault> PullReader::read_bang(std::size_t start) {
    std::string_view rest = document_.substr(start);
    if (rest.starts_with("<!--")) {
        // The search begins behind the four opening characters, so their dashes can't serve as the
        // closing ones: "<!-->" alone is an unclosed comment. On a fault position_ stays at the
        // bracket.
        std::size_t end = find_from(document_, "-->", start + 4);
        if (end == std::string_view::npos) {
            return unexpected(syntax_fault(start, "comment not closed: `-->` not found before end of input"));
        }
        position_ = end + 3;
        return make_event(EventKind::Comment, start);
    }
    if (rest.starts_with("<![CDATA[")) {
        std::size_t end = find_from(document_, "]]>", start + 9);
        if (end == std::string_view::npos) {
            return unexpected(syntax_fault(start, "CDATA not closed: `]]>` not found before end of input"));
        }
        position_ = end + 3;
        // The content lies between the nine opening characters and "]]>" and is literal: the
        // caller must not unescape it. "<![CDATA[]]>" gives empty content.
        return make_event(EventKind::CData, start, {}, document_.substr(start + 9, end - start - 9), start + 9);
    }
    if (ascii::starts_with_ignoring_case(rest.substr(2), "DOCTYPE")) {
        // The internal subset may hold markup of its own; the declaration
        // ends at the bracket that balances its opening one.
        std::size_t depth = 1;
        // Starts behind the nine characters of "<!DOCTYPE", whose own bracket is the initial depth
        // of 1. In "<!DOCTYPE a [<!ENTITY b 'c'>]>" the inner "<" raises the depth to 2, the first
        // ">" lowers it to 1 and the last one to 0, which ends the declaration.
        for (std::size_t i = start + 9; i < document_.size(); ++i) {
            if (document_[i] == '<') {
                ++depth;
            } else if (document_[i] == '>' && --depth == 0) {
                position_ = i + 1;
                return make_event(EventKind::DocType, start);
            }
        }
        return unexpected(syntax_fault(start, "DOCTYPE not closed: `>` not found before end of input"));
    }
    return unexpected(syntax_fault(start, "unknown or missed symbol in markup"));
}

Result<Event, Fault> PullReader::read_question(std::size_t start) {
    // Starting two bytes on keeps the opening "?" from closing the instruction too, so "<?>" is
    // unclosed.
    std::size_t end = find_from(document_, "?>", start + 2);
    if (end == std::string_view::npos) {
        return unexpected(syntax_fault(
            start, "processing instruction or xml declaration not closed: `?>` not found before end of input"));
    }
    position_ = end + 2;
    std::string_view body = document_.substr(start + 2, end - start - 2);
    // The name must end after "xml": "<?xml version='1.0'?>" is a declaration, "<?xml-stylesheet
    // ?>" a processing instruction.
    bool declaration = body.starts_with("xml") && (body.size() == 3 || is_xml_space(body[3]));
    return make_event(declaration ? EventKind::Declaration : EventKind::ProcessingInstruction, start);
}

// Unlike a start tag, an end tag has no quoted values to step over, so the first ">" ends it. The
// name is compared whole, prefix included.
Result<Event, Fault> PullReader::read_end_tag(std::size_t start) {
    const void* bracket = std::memchr(document_.data() + start, '>', document_.size() - start);
    if (!bracket) return unexpected(syntax_fault(start, "tag not closed: `>` not found before end of input"));
    std::size_t end = static_cast<std::size_t>(static_cast<const char*>(bracket) - document_.data());
    // Only white space behind the name is dropped: "</a >" closes a, while "</ a>" names " a" and
    // doesn't match it.
    std::string_view name = document_.substr(start + 2, end - start - 2);
    while (!name.empty() && is_xml_space(name.back())) name.remove_suffix(1);
    // Set before the name is checked, so after a mismatch the reader already stands behind the
    // tag, with open_names_ unchanged.
    position_ = end + 1;
    if (open_names_.empty()) {
        return unexpected(structure_fault(start, fmt::format("close tag `</{}>` does not match any open tag",
                                                             unicode::utf8_lossy(name))));
    }
    if (open_names_.back() != name) {
        return unexpected(structure_fault(start, fmt::format("expected `</{}>`, but `</{}>` was found",
                                                             unicode::utf8_lossy(open_names_.back()),
                                                             unicode::utf8_lossy(name))));
    }
    open_names_.pop_back();
    return make_event(EventKind::End, start, name);
}

Result<Event, Fault> PullReader::read_start_tag(std::size_t start) {
    // A ">" inside a quoted attribute value does not end the tag.
    std::size_t end = start + 1;
    const char* data = document_.data();
    const std::size_t size = document_.size();
    for (;;) {
        while (end < size && data[end] != '>' && data[end] != '"' && data[end] != '\'') ++end;
        if (end >= size) return unexpected(syntax_fault(start, "tag not closed: `>` not found before end of input"));
        if (data[end] == '>') break;
        // Jumps from an opening quote to the next one of the same sort. In <a b="x>y"> the scan
        // stops at offset 5, finds the closing quote at 9, goes on at 10 and ends the tag there;
        // the ">" at 7 is never looked at.
        const void* quote = std::memchr(data + end + 1, data[end], size - end - 1);
        if (!quote) return unexpected(syntax_fault(start, "tag not closed: `>` not found before end of input"));
        end = static_cast<std::size_t>(static_cast<const char*>(quote) - data) + 1;
    }
    position_ = end + 1;

    std::string_view body = document_.substr(start + 1, end - start - 1);
    // The slash counts only directly before the ">". It is cut off here so that it reaches neither
    // the name nor the attribute part.
    bool empty = body.ends_with('/');
    if (empty) body.remove_suffix(1);
    std::size_t name_length = 0;
    while (name_length < body.size() && !is_xml_space(body[name_length])) ++name_length;
    // The attribute part keeps its leading white space, and content_position is the offset of its
    // first byte: 2 for <a b="x>y">. Fault offsets are computed from it, so both must change
    // together.
    Event event = make_event(empty ? EventKind::Empty : EventKind::Start, start, body.substr(0, name_length),
                             body.substr(name_length), start + 1 + name_length);
    // An empty element has no end tag to come, so its name must not wait on the stack.
    if (!empty) open_names_.push_back(event.name);
    return event;
}

Result<void, Fault> read_attributes(std::string_view part, std::size_t position, std::vector<RawAttribute>& out) {
    out.clear();
    // Repeats are found by scanning while a tag has few attributes, and by a
    // hash once it has many, so a tag with huge numbers of them stays linear.
    constexpr std::size_t kScanLimit = 16;
    // Maps a key to its index in out. It stays empty until kScanLimit attributes have been read.
    std::unordered_map<std::string_view, std::size_t> seen;

    std::size_t i = 0;
    const std::size_t size = part.size();
    while (true) {
        while (i < size && is_xml_space(part[i])) ++i;
        if (i >= size) break;
        std::size_t key_start = i;
        while (i < size && !is_xml_space(part[i]) && part[i] != '=') ++i;
        std::size_t key_end = i;
        while (i < size && is_xml_space(part[i])) ++i;
        // White space may stand between key and "=", but nothing else: in a b="1" the key a is
        // followed by b, which is refused. The offset in the text is that of the key's end, while
        // Fault::position is the start of the whole part.
        if (i >= size || part[i] != '=') {
            return unexpected(Fault{position, fmt::format("position {}: attribute key must be directly followed by "
                                                          "`=` or space",
                                                          position + key_end)});
        }
        std::size_t equals = i++;
        while (i < size && is_xml_space(part[i])) ++i;
        if (i >= size) {
            return unexpected(Fault{
                position, fmt::format("position {}: `=` must be followed by an attribute value", position + equals)});
        }
        char quote = part[i];
        if (quote != '"' && quote != '\'') {
            return unexpected(Fault{position, fmt::format("position {}: attribute value must be enclosed in `\"` or "
                                                          "`'`",
                                                          position + i)});
        }
        // Only the same quote closes the value, so the other sort may stand inside it.
        std::size_t close = part.find(quote, i + 1);
        if (close == std::string_view::npos) {
            return unexpected(Fault{position, fmt::format("position {}: missing closing quote `{}` in attribute value",
                                                          position + i, quote)});
        }
        // Offsets in the part become offsets in the document. For the part ' b="x>y"' at position
        // 2, the key at 1 gets position 3 and the value at 4 gets position 6.
        RawAttribute attribute{part.substr(key_start, key_end - key_start), position + key_start,
                               part.substr(i + 1, close - i - 1), position + i + 1};
        i = close + 1;

        const RawAttribute* previous = nullptr;
        if (out.size() < kScanLimit) {
            for (const auto& earlier : out) {
                if (earlier.key == attribute.key) previous = &earlier;
            }
        } else {
            // Runs first for the 17th attribute, when the 16 found by scanning have to be entered
            // before the lookup.
            if (seen.empty()) {
                for (std::size_t n = 0; n < out.size(); ++n) seen.emplace(out[n].key, n);
            }
            auto found = seen.find(attribute.key);
            if (found != seen.end()) previous = &out[found->second];
            // The index is the place the attribute is about to take in out. For a repeated key
            // emplace keeps the earlier entry, and the fault below ends the call anyway.
            seen.emplace(attribute.key, out.size());
        }
        if (previous) {
            return unexpected(Fault{position, fmt::format("position {}: duplicated attribute, previous declaration at "
                                                          "position {}",
                                                          attribute.key_position, previous->key_position)});
        }
        out.push_back(attribute);
    }
    return {};
}

Result<void, Fault> append_unescaped(std::string& out, std::string_view raw, std::size_t position, bool repair) {
    // Pieces are cut at "&" and ";", ASCII bytes that never occur inside a multi-byte UTF-8
    // character, so repairing piece by piece doesn't split a valid one.
    auto append = [&](std::string_view piece) {
        if (repair) {
            unicode::append_utf8_lossy(out, piece);
        } else {
            out.append(piece);
        }
    };
    std::size_t i = 0;
    for (;;) {
        std::size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            append(raw.substr(i));
            return {};
        }
        // Text before a reference is appended before the reference is checked, so after a fault
        // out holds everything up to it.
        append(raw.substr(i, amp - i));
        // The next ";" is taken however far off it is: in "a & b;" the name is " b", reported as
        // an unrecognized entity.
        std::size_t semicolon = raw.find(';', amp + 1);
        if (semicolon == std::string_view::npos) {
            return unexpected(Fault{position + amp, fmt::format("Error while escaping character at range {}..{}: "
                                                                "Cannot find ';' after '&'",
                                                                position + amp, position + raw.size())});
        }
        std::string_view name = raw.substr(amp + 1, semicolon - amp - 1);
        if (name.starts_with('#')) {
            auto code = read_character_reference(name.substr(1));
            if (!code) {
                return unexpected(Fault{position + amp, "invalid character reference: " + code.error()});
            }
            unicode::append_code_point(out, *code);
        } else if (name == "lt") {
            out.push_back('<');
        } else if (name == "gt") {
            out.push_back('>');
        } else if (name == "amp") {
            out.push_back('&');
        } else if (name == "apos") {
            out.push_back('\'');
        } else if (name == "quot") {
            out.push_back('"');
        } else {
            // Only the five names above are known; entities declared in a DOCTYPE are not, since
            // its content isn't read.
            return unexpected(Fault{position + amp, fmt::format("at {}..{}: unrecognized entity `{}`",
                                                                position + amp + 1, position + semicolon,
                                                                unicode::utf8_lossy(name))});
        }
        // Going on behind the ";" means that replaced text isn't read again: "&amp;lt;" becomes
        // "&lt;", not "<".
        i = semicolon + 1;
    }
}

}  // namespace skv::xml
