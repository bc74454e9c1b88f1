#pragma once
// Markdown turned into a short list of display blocks and drawn with the
// window's fonts. Only core CommonMark is read: no tables, strike-through,
// task lists or footnotes, which then read as the plain text they are.
// Parsing and drawing are separate steps, so that a caller that draws the
// same text every frame can keep the blocks and parse only on a change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace skv::dock {

struct MarkdownSpan {
    std::string text;
    // Set only for targets that begin with "https://": nothing else may
    // reach the browser from a text an agent or a release wrote.
    std::optional<std::string> link;
    bool strong = false;
    bool italic = false;
    bool code = false;
    bool operator==(const MarkdownSpan&) const = default;
};

struct MarkdownBlock {
    // Levels 3 to 6 all read as 3.
    struct Heading {
        std::uint8_t level = 1;
        std::vector<MarkdownSpan> spans;
        bool operator==(const Heading&) const = default;
    };
    struct Paragraph {
        std::vector<MarkdownSpan> spans;
        bool quoted = false;
        bool operator==(const Paragraph&) const = default;
    };
    // "•" or "<n>."; depth 0 for an outermost list.
    struct ListItem {
        std::string marker;
        std::vector<MarkdownSpan> spans;
        std::uint32_t depth = 0;
        bool operator==(const ListItem&) const = default;
    };
    struct CodeBlock {
        std::string text;
        bool operator==(const CodeBlock&) const = default;
    };
    struct Rule {
        bool operator==(const Rule&) const = default;
    };

    std::variant<Heading, Paragraph, ListItem, CodeBlock, Rule> value;
    bool operator==(const MarkdownBlock&) const = default;
};

// A soft line break becomes a line feed with `soft_breaks_as_newlines`,
// else a blank (paragraphs reflow). Never fails: what the parser does not
// turn into a block or a style reads as plain text or is dropped.
std::vector<MarkdownBlock> render_markdown(std::string_view text, bool soft_breaks_as_newlines);

// Draws the blocks top to bottom into the current window. Answers the
// target of a link clicked in this frame; the caller opens it.
std::optional<std::string> show_markdown_blocks(const std::vector<MarkdownBlock>& blocks);

}  // namespace skv::dock
