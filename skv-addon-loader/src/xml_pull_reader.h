#pragma once
// A streaming XML reader: start, end and empty-element tags, text, CDATA,
// comments, declarations, processing instructions and document type
// declarations, one event at a time, with no copy of the document. An end tag
// must name the element it closes; text is not trimmed; comments are not
// checked. Fault texts and positions (byte offsets in the document) are the
// ones users see in "XML error" lines.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/result.h"

namespace skv::xml {

enum class EventKind { Start, Empty, End, Text, CData, Comment, Declaration, ProcessingInstruction, DocType, Eof };

struct Event {
    EventKind kind = EventKind::Eof;
    // Where the event begins: the opening bracket of markup, the first byte
    // of a text run.
    std::size_t position = 0;
    // The qualified name of a tag.
    std::string_view name;
    // The attribute part of a start tag, a text run, or CDATA content.
    std::string_view content;
    std::size_t content_position = 0;
};

struct Fault {
    std::size_t position = 0;
    std::string description;
};

class PullReader {
public:
    explicit PullReader(std::string_view document) : document_(document) {}

    Result<Event, Fault> next();

private:
    Result<Event, Fault> read_bang(std::size_t start);
    Result<Event, Fault> read_question(std::size_t start);
    Result<Event, Fault> read_end_tag(std::size_t start);
    Result<Event, Fault> read_start_tag(std::size_t start);

    std::string_view document_;
    std::size_t position_ = 0;
    std::vector<std::string_view> open_names_;
};

struct RawAttribute {
    std::string_view key;
    std::size_t key_position = 0;
    std::string_view value;
    std::size_t value_position = 0;
};

// Splits a start tag's attribute part (which begins at the given document
// position) into attributes, refusing malformed and repeated ones. The
// attributes replace what out held.
Result<void, Fault> read_attributes(std::string_view part, std::size_t position, std::vector<RawAttribute>& out);

// Appends raw text (which begins at the given document position) with its
// entity and character references replaced. With repair, invalid UTF-8
// becomes U+FFFD.
Result<void, Fault> append_unescaped(std::string& out, std::string_view raw, std::size_t position, bool repair);

}  // namespace skv::xml
