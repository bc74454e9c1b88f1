/*
 * Builds a tree of elements from the events of xml::PullReader. TreeBuilder keeps the elements
 * still open on a stack: a start tag pushes one, text goes to the top one, and an end tag pops it
 * and hands it to finish, which moves it into its parent or makes it the root. The first fault
 * ends the parse, and its position becomes a line number through LineCounter. Reader and counter
 * must be given the same text, or offsets and lines drift apart.
 */
#include "skv/addon_loader/xml_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "skv/core/unicode_text.h"
#include "xml_pull_reader.h"

namespace skv {

namespace {

// Lines are counted only where elements start and where errors are met.
// Element starts come in document order, so counting goes on from the last
// position asked for instead of from the start of the text each time.
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : text_(text) {}

    std::uint32_t line_at(std::size_t position) {
        // A position before the last one starts the count again, so any order gives right lines;
        // only a falling one costs a recount.
        if (position < counted_to_) {
            counted_to_ = 0;
            feeds_ = 0;
        }
        const char* cursor = text_.data() + counted_to_;
        const char* end = text_.data() + std::min(position, text_.size());
        while (cursor < end) {
            const void* feed = std::memchr(cursor, '\n', static_cast<std::size_t>(end - cursor));
            if (!feed) break;
            ++feeds_;
            cursor = static_cast<const char*>(feed) + 1;
        }
        counted_to_ = std::min(position, text_.size());
        return static_cast<std::uint32_t>(std::min<std::size_t>(feeds_ + 1, UINT32_MAX));
    }

private:
    std::string_view text_;
    std::size_t counted_to_ = 0;
    std::size_t feeds_ = 0;
};

std::string local_name(std::string_view qualified, bool repair) {
    // Cuts at the first colon only: "a:b" becomes "b", "a:b:c" becomes "b:c".
    std::size_t colon = qualified.find(':');
    if (colon != std::string_view::npos) qualified.remove_prefix(colon + 1);
    return repair ? unicode::utf8_lossy(qualified) : std::string(qualified);
}

class TreeBuilder {
public:
    // Validity is tested once for the whole text, so valid documents are copied as they are and
    // only the others go through the repairing appends.
    TreeBuilder(std::string_view text, std::string_view label)
        : text_(text), label_(label), lines_(text), repair_(!unicode::is_valid_utf8(text)) {}

    Result<XmlElement, std::string> run() {
        xml::PullReader reader(text_);
        for (;;) {
            auto event = reader.next();
            if (!event) return fail_at(event.error().position, event.error().description);
            switch (event->kind) {
                case xml::EventKind::Start:
                case xml::EventKind::Empty: {
                    // open_ holds the ancestors of the new element, so one more is refused once
                    // kMaxXmlDepth of them are open, empty elements included. Elements own their
                    // children, so destroying the tree recurses once per level, and this bounds
                    // it.
                    if (open_.size() >= kMaxXmlDepth) {
                        return fail_at(event->position,
                                       fmt::format("elements are nested deeper than {} levels", kMaxXmlDepth));
                    }
                    auto element = start_element(*event);
                    if (!element) return unexpected(std::move(element).error());
                    if (event->kind == xml::EventKind::Start) {
                        open_.push_back(std::move(*element));
                    } else if (auto finished = finish(std::move(*element), event->position); !finished) {
                        return unexpected(std::move(finished).error());
                    }
                    break;
                }
                case xml::EventKind::End: {
                    if (open_.empty()) return fail_at(event->position, "unexpected end tag");
                    // The element must leave the stack before finish runs, since finish adds it to
                    // whatever is then on top.
                    XmlElement element = std::move(open_.back());
                    open_.pop_back();
                    if (auto finished = finish(std::move(element), event->position); !finished) {
                        return unexpected(std::move(finished).error());
                    }
                    break;
                }
                case xml::EventKind::Text:
                    // Text outside the root is dropped unread.
                    if (!open_.empty()) {
                        // Runs split by child elements or comments join in one string: "a<b/>c"
                        // leaves "ac". A bad reference is reported at the line where its run
                        // begins, not at its own.
                        auto appended =
                            xml::append_unescaped(open_.back().text, event->content, event->content_position, repair_);
                        if (!appended) return fail_at(event->position, appended.error().description);
                    }
                    break;
                case xml::EventKind::CData:
                    if (!open_.empty()) {
                        if (repair_) {
                            unicode::append_utf8_lossy(open_.back().text, event->content);
                        } else {
                            open_.back().text.append(event->content);
                        }
                    }
                    break;
                case xml::EventKind::Comment:
                case xml::EventKind::Declaration:
                case xml::EventKind::ProcessingInstruction:
                case xml::EventKind::DocType: break;
                case xml::EventKind::Eof:
                    // Names the innermost open element and the line of its start tag, as the end
                    // of the file says nothing about where the fault lies.
                    if (!open_.empty()) {
                        return unexpected(fmt::format("XML error in {}:{}: <{}> isn't closed", label_,
                                                      open_.back().line, open_.back().tag));
                    }
                    if (!root_) return unexpected(fmt::format("XML error in {}: no root element", label_));
                    return std::move(*root_);
            }
        }
    }

private:
    Unexpected<std::string> fail_at(std::size_t position, std::string_view message) {
        return unexpected(fmt::format("XML error in {}:{}: {}", label_, lines_.line_at(position), message));
    }

    Result<XmlElement, std::string> start_element(const xml::Event& event) {
        XmlElement element;
        element.tag = local_name(event.name, repair_);
        element.line = lines_.line_at(event.position);
        // The fault's own position is passed over: an error in a tag that spans lines is reported
        // at the line where the tag opens.
        if (auto read = xml::read_attributes(event.content, event.content_position, raw_attributes_); !read) {
            return fail_at(event.position, read.error().description);
        }
        element.attributes.reserve(raw_attributes_.size());
        for (const auto& raw : raw_attributes_) {
            std::string value;
            if (auto unescaped = xml::append_unescaped(value, raw.value, raw.value_position, repair_); !unescaped) {
                return fail_at(event.position, unescaped.error().description);
            }
            element.attributes.emplace_back(local_name(raw.key, repair_), std::move(value));
        }
        return element;
    }

    Result<void, std::string> finish(XmlElement element, std::size_t position) {
        if (!open_.empty()) {
            open_.back().children.push_back(std::move(element));
        } else if (!root_) {
            root_ = std::move(element);
        } else {
            return fail_at(position, "more than one root element");
        }
        return {};
    }

    std::string_view text_;
    std::string_view label_;
    LineCounter lines_;
    bool repair_;
    std::vector<XmlElement> open_;
    std::optional<XmlElement> root_;
    // Scratch space that keeps its storage from one element to the next. Its views point into
    // text_, and read_attributes clears it each time.
    std::vector<xml::RawAttribute> raw_attributes_;
};

}  // namespace

Result<XmlElement, std::string> parse_xml_document(std::string_view text, std::string_view file_label) {
    // A leading byte order mark is dropped before anything is counted, so offsets in fault texts
    // start at the byte behind it.
    if (text.size() >= 3 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return TreeBuilder(text, file_label).run();
}

}  // namespace skv
