/*
 * Turns Markdown into a flat list of blocks and draws such a list with ImGui. In the first half
 * md4c walks the text and calls the enter, leave and text callbacks, which share one
 * MarkdownBuilder through the userdata pointer. At most one block is under construction, and
 * opening another finishes it first, so nested lists and quotes come out flat, with their nesting
 * kept as a depth or a quoted flag. The second half visits the blocks in order, turns their spans
 * into styled runs and passes back a clicked link.
 */
#include "theme/markdown_view.h"

#include <fmt/format.h>
#include <imgui.h>
#include <md4c.h>

#include <algorithm>
#include <cstdlib>

#include "theme/dock_paint.h"
#include "theme/styled_text.h"
#include "theme/shell_paint.h"
#include "skv/core/unicode_text.h"

namespace skv::dock {

namespace {

struct OpenList {
    bool ordered = false;
    // The number the next item of an ordered list takes; bullet lists leave it alone.
    std::uint64_t next = 1;
};

// The parser's state between md4c's callbacks.
struct MarkdownBuilder {
    bool soft_breaks_as_newlines = false;
    std::vector<MarkdownBlock> output;
    // Empty between blocks. Code blocks and rules never sit here, since they go straight to the
    // output once complete.
    std::optional<MarkdownBlock> building;
    // Engaged from entering a code block until leaving it, even while the string is still empty;
    // push_text and markdown_text use that to tell block code from inline code.
    std::optional<std::string> code;
    std::vector<OpenList> lists;
    std::uint32_t quotes = 0;
    // Counters rather than flags, because these spans nest: in "**a __b__ c**" strong goes 1, 2,
    // 1, so "c" is still strong after the inner span closes.
    std::uint32_t strong = 0;
    std::uint32_t emphasis = 0;
    std::optional<std::string> link;

    // Finds the span list of whichever block is being built, or null when there is none or its
    // type has no spans. The pointer is good only until finish or a new block replaces the current
    // one.
    std::vector<MarkdownSpan>* building_spans() {
        if (!building) return nullptr;
        return std::visit(
            [](auto& block) -> std::vector<MarkdownSpan>* {
                if constexpr (requires { block.spans; }) return &block.spans;
                return nullptr;
            },
            building->value);
    }

    // Moves the current block to the output and does nothing when there is none, so callbacks may
    // call it freely. Paragraphs with no spans or only blank text are dropped, while an empty
    // heading or list item is kept.
    void finish() {
        if (!building) return;
        MarkdownBlock block = std::move(*building);
        building.reset();
        if (const auto* paragraph = std::get_if<MarkdownBlock::Paragraph>(&block.value)) {
            const bool blank = std::all_of(paragraph->spans.begin(), paragraph->spans.end(),
                                           [](const MarkdownSpan& span) { return unicode::trim(span.text).empty(); });
            if (blank) return;
        }
        output.push_back(std::move(block));
    }

    void start_paragraph() { building = MarkdownBlock{MarkdownBlock::Paragraph{{}, quotes > 0}}; }

    // Adds text to the open code block, or else to the current block with the styles in force now.
    // Empty text returns first, so that it cannot open a paragraph.
    void push_text(std::string_view text, bool is_code) {
        if (text.empty()) return;
        if (code) {
            code->append(text);
            return;
        }
        // Text may arrive with no block open, as when a tight list item goes on after a nested
        // list; it then becomes a paragraph of its own.
        if (!building) start_paragraph();
        std::vector<MarkdownSpan>* spans = building_spans();
        if (spans == nullptr) return;
        MarkdownSpan span{std::string(), link, strong > 0, emphasis > 0, is_code};
        // md4c delivers text in pieces, split at entities among others. Pieces of equal style are
        // joined, so "a &amp; b" arrives as three and ends as the one span "a & b".
        if (!spans->empty()) {
            MarkdownSpan& last = spans->back();
            if (last.strong == span.strong && last.italic == span.italic && last.code == span.code &&
                last.link == span.link) {
                last.text.append(text);
                return;
            }
        }
        span.text = std::string(text);
        spans->push_back(std::move(span));
    }
};

// An entity's character: the numeric forms and the few names text uses
// most; any other name stays as written.
std::string decode_entity(std::string_view entity) {
    static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", "\xC2\xA0"},
        {"&copy;", "\xC2\xA9"}, {"&mdash;", "\xE2\x80\x94"}, {"&ndash;", "\xE2\x80\x93"}, {"&hellip;", "\xE2\x80\xA6"},
    };
    for (const auto& [name, text] : kNamed) {
        if (entity == name) return std::string(text);
    }
    // More than three characters are needed, which rules out "&#;". For "&#x41;" the digits are
    // "41", read in base 16 as "A"; for "&#65;" they are "65" in base 10, the same letter.
    if (entity.size() > 3 && entity.starts_with("&#") && entity.ends_with(";")) {
        const bool hex = entity[2] == 'x' || entity[2] == 'X';
        const std::string digits(entity.substr(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)));
        char* end = nullptr;
        const unsigned long value = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        // The whole digit string has to be consumed; "&#x;" leaves none and is returned as
        // written. A number too large for the type comes back from strtoul as its maximum, which
        // the range check below turns into U+FFFD.
        if (!digits.empty() && end != nullptr && *end == '\0') {
            std::string out;
            // NUL and surrogates are not characters a text may hold.
            const bool usable = value != 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
            unicode::append_code_point(out, usable ? static_cast<char32_t>(value) : U'\uFFFD');
            return out;
        }
    }
    return std::string(entity);
}

// A link target as the source wrote it, its entities decoded.
std::string attribute_text(const MD_ATTRIBUTE& attribute) {
    std::string out;
    if (attribute.substr_offsets == nullptr) return std::string(attribute.text, attribute.size);
    // The offsets rise and end with the attribute's size, so the entry after the current one can
    // be read. For "a&amp;b" they are 0, 1, 6 and 7, giving three parts and the result "a&b".
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET begin = attribute.substr_offsets[i];
        const MD_OFFSET end = attribute.substr_offsets[i + 1];
        const std::string_view part(attribute.text + begin, end - begin);
        if (attribute.substr_types[i] == MD_TEXT_ENTITY) out += decode_entity(part);
        else if (attribute.substr_types[i] == MD_TEXT_NULLCHAR) out += "\xEF\xBF\xBD";
        else out.append(part);
    }
    return out;
}

int md_enter_block(MD_BLOCKTYPE type, void* detail, void* userdata) {
    auto& b = *static_cast<MarkdownBuilder*>(userdata);
    switch (type) {
        case MD_BLOCK_P: {
            if (b.building) {
                // In a loose list md4c wraps an item's text in a paragraph. The first one writes
                // into the still empty item, so that marker and text stay in one block; a later
                // one finishes the item and stands as its own paragraph.
                if (const auto* item = std::get_if<MarkdownBlock::ListItem>(&b.building->value);
                    item != nullptr && item->spans.empty()) {
                    break;
                }
            }
            b.finish();
            b.start_paragraph();
            break;
        }
        case MD_BLOCK_H: {
            b.finish();
            const unsigned level = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
            b.building = MarkdownBlock{MarkdownBlock::Heading{static_cast<std::uint8_t>(std::min(level, 3u)), {}}};
            break;
        }
        case MD_BLOCK_QUOTE:
            // Finished before the count changes, as a paragraph takes its quoted flag from the
            // count when it starts.
            b.finish();
            ++b.quotes;
            break;
        case MD_BLOCK_CODE:
            b.finish();
            b.code = std::string();
            break;
        case MD_BLOCK_UL:
            b.finish();
            b.lists.push_back({false, 1});
            break;
        case MD_BLOCK_OL:
            b.finish();
            b.lists.push_back({true, static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start});
            break;
        case MD_BLOCK_LI: {
            // A nested item arrives while its parent's text may still be open. Finishing here and
            // on entering the list puts the parent before its children in the output.
            b.finish();
            std::string marker = "\xE2\x80\xA2";
            // The counter moves on with each item, so a list that starts at 3 gives "3.", then
            // "4.", whatever numbers the source gives the later items.
            if (!b.lists.empty() && b.lists.back().ordered) marker = fmt::format("{}.", b.lists.back().next++);
            const auto depth = static_cast<std::uint32_t>(b.lists.empty() ? 0 : b.lists.size() - 1);
            b.building = MarkdownBlock{MarkdownBlock::ListItem{std::move(marker), {}, depth}};
            break;
        }
        case MD_BLOCK_HR:
            b.finish();
            b.output.push_back(MarkdownBlock{MarkdownBlock::Rule{}});
            break;
        default: break;
    }
    return 0;
}

int md_leave_block(MD_BLOCKTYPE type, void*, void* userdata) {
    auto& b = *static_cast<MarkdownBuilder*>(userdata);
    switch (type) {
        case MD_BLOCK_P:
            // Only a real paragraph ends here. When the paragraph was folded into a list item, the
            // item stays open until its own leave callback or the next block finishes it.
            if (b.building && std::holds_alternative<MarkdownBlock::Paragraph>(b.building->value)) b.finish();
            break;
        case MD_BLOCK_H:
        case MD_BLOCK_LI: b.finish(); break;
        case MD_BLOCK_QUOTE:
            b.finish();
            if (b.quotes > 0) --b.quotes;
            break;
        case MD_BLOCK_CODE: {
            std::string text = std::move(b.code).value_or(std::string());
            // Moving the string out leaves the optional engaged, so without this reset later text
            // would still be appended to the code.
            b.code.reset();
            // Drops the trailing line feed, which would otherwise draw as an empty last line.
            // Leading blanks stay, since they are indentation.
            text.erase(unicode::trim_end(text).size());
            b.output.push_back(MarkdownBlock{MarkdownBlock::CodeBlock{std::move(text)}});
            break;
        }
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            b.finish();
            if (!b.lists.empty()) b.lists.pop_back();
            break;
        default: break;
    }
    return 0;
}

int md_enter_span(MD_SPANTYPE type, void* detail, void* userdata) {
    auto& b = *static_cast<MarkdownBuilder*>(userdata);
    switch (type) {
        case MD_SPAN_EM: ++b.emphasis; break;
        case MD_SPAN_STRONG: ++b.strong; break;
        case MD_SPAN_A: {
            std::string target = attribute_text(static_cast<MD_SPAN_A_DETAIL*>(detail)->href);
            // Checked after the entities are decoded, so the prefix seen here is that of the
            // target handed to the caller. With any other target the link's words remain as
            // ordinary text.
            b.link = target.starts_with("https://") ? std::optional(std::move(target)) : std::nullopt;
            break;
        }
        default: break;
    }
    return 0;
}

int md_leave_span(MD_SPANTYPE type, void*, void* userdata) {
    auto& b = *static_cast<MarkdownBuilder*>(userdata);
    switch (type) {
        case MD_SPAN_EM:
            if (b.emphasis > 0) --b.emphasis;
            break;
        case MD_SPAN_STRONG:
            if (b.strong > 0) --b.strong;
            break;
        case MD_SPAN_A: b.link.reset(); break;
        default: break;
    }
    return 0;
}

int markdown_text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* userdata) {
    auto& b = *static_cast<MarkdownBuilder*>(userdata);
    const std::string_view text(data, size);
    switch (type) {
        case MD_TEXT_NULLCHAR: b.push_text("\xEF\xBF\xBD", false); break;
        case MD_TEXT_BR: b.push_text("\n", false); break;
        case MD_TEXT_SOFTBR: b.push_text(b.soft_breaks_as_newlines ? "\n" : " ", false); break;
        case MD_TEXT_ENTITY: b.push_text(decode_entity(text), false); break;
        // Inside a code block the span flag is false and the text goes to the block's string;
        // elsewhere this is inline code.
        case MD_TEXT_CODE: b.push_text(text, !b.code); break;
        // Raw HTML also lands here and is shown as the characters it consists of.
        default: b.push_text(text, false); break;
    }
    return 0;
}

// ---- drawing -----------------------------------------------------------------

constexpr Rgba kMarkerColour = palette::kMutedText;

StyledRun markdown_run(const MarkdownSpan& span, float size, bool force_strong) {
    StyledRun run;
    run.text = drawable_text(span.text);
    // Code is tested first, so a strong code span keeps the monospace face. It is set one size
    // smaller: 12 within text of 13.
    if (span.code) {
        run.font = {FontFamily::Monospace, size - 1};
        run.background = palette::kFaint;
    } else if (span.strong || force_strong) {
        run.font = {FontFamily::PlexSansSemibold, size};
    } else {
        run.font = {FontFamily::Proportional, size};
    }
    run.italic = span.italic;
    run.colour = span.link ? palette::kAccent : palette::kText;
    run.link = span.link;
    return run;
}

std::optional<std::string> show_markdown_spans(const std::vector<MarkdownSpan>& spans, float size,
                                               bool force_strong = false) {
    std::vector<StyledRun> runs;
    runs.reserve(spans.size());
    for (const MarkdownSpan& span : spans) runs.push_back(markdown_run(span, size, force_strong));
    return show_styled_runs(runs, 0, ImGui::GetFrameHeight());
}

}  // namespace

std::vector<MarkdownBlock> render_markdown(std::string_view text, bool soft_breaks_as_newlines) {
    MarkdownBuilder builder;
    builder.soft_breaks_as_newlines = soft_breaks_as_newlines;
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = 0;
    parser.enter_block = md_enter_block;
    parser.leave_block = md_leave_block;
    parser.enter_span = md_enter_span;
    parser.leave_span = md_leave_span;
    parser.text = markdown_text;
    // md4c takes the size as a 32-bit count; a longer text is read up to it.
    const auto size = static_cast<MD_SIZE>(std::min<std::size_t>(text.size(), 0xFFFFFFFFu));
    md_parse(text.data(), size, &parser, &builder);
    // Picks up a block that no leave callback closed, such as a paragraph that push_text opened
    // for raw HTML at the end.
    builder.finish();
    return std::move(builder.output);
}

std::optional<std::string> show_markdown_blocks(const std::vector<MarkdownBlock>& blocks) {
    std::optional<std::string> clicked;
    // Blocks without a click return nothing, which must not overwrite a link clicked in an earlier
    // block.
    const auto take = [&](std::optional<std::string> link) {
        if (link) clicked = std::move(link);
    };
    // The widget ids hang on the vector's address and the block's index, so two lists in one
    // window stay apart. The caller should keep the same vector from frame to frame, or the ids
    // change.
    ImGui::PushID(&blocks);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        std::visit(
            [&](const auto& block) {
                using Block = std::decay_t<decltype(block)>;
                if constexpr (std::is_same_v<Block, MarkdownBlock::Heading>) {
                    shell::vertical_space(block.level == 1 ? 6.0f : 4.0f);
                    const float size = block.level == 1 ? 16.0f : block.level == 2 ? 14.5f : 13.5f;
                    take(show_markdown_spans(block.spans, size, true));
                } else if constexpr (std::is_same_v<Block, MarkdownBlock::Paragraph>) {
                    if (block.quoted) {
                        const ImVec2 top = ImGui::GetCursorScreenPos();
                        ImGui::Indent(10);
                        shell::vertical_space(2);
                        take(show_markdown_spans(block.spans, 13));
                        shell::vertical_space(2);
                        ImGui::Unindent(10);
                        // The cursor already stands one item spacing below the last item; taking
                        // that off ends the bar with the text. The bar is drawn last because its
                        // height is known only now.
                        const float bottom = ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y;
                        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(top.x + 2, top.y), ImVec2(top.x + 4, bottom),
                                                                  palette::kStrongBorder.packed());
                    } else {
                        take(show_markdown_spans(block.spans, 13));
                    }
                    shell::vertical_space(4);
                } else if constexpr (std::is_same_v<Block, MarkdownBlock::ListItem>) {
                    const float indent = static_cast<float>(block.depth) * 16 + 4;
                    // The marker is painted without moving the layout; the cursor is then set
                    // beside it. The group keeps that left edge for the lines that follow. At
                    // depth 2 the indent is 2 * 16 + 4 = 36, and a marker 18 wide reserves 22
                    // instead of 16.
                    const ImVec2 start = ImGui::GetCursorScreenPos();
                    const FontId marker_font{FontFamily::Proportional, 13};
                    const float line = ImGui::GetFrameHeight();
                    shell::paint_text(ImGui::GetWindowDrawList(),
                                      ImVec2(start.x + indent, start.y + (line - marker_font.size) / 2), marker_font,
                                      kMarkerColour, block.marker);
                    const float marker_width = std::max(16.0f, shell::text_size(marker_font, block.marker).x + 4);
                    ImGui::SetCursorScreenPos(ImVec2(start.x + indent + marker_width, start.y));
                    ImGui::BeginGroup();
                    take(show_markdown_spans(block.spans, 13));
                    ImGui::EndGroup();
                } else if constexpr (std::is_same_v<Block, MarkdownBlock::CodeBlock>) {
                    const FontId font{FontFamily::Monospace, 12};
                    const std::string text = drawable_text(block.text);
                    const ImVec2 start = ImGui::GetCursorScreenPos();
                    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
                    const ImVec2 size = shell::text_size(font, text);
                    ImDrawList* painter = ImGui::GetWindowDrawList();
                    painter->AddRectFilled(start, ImVec2(start.x + width, start.y + size.y + 12),
                                           palette::kDeepest.packed(), 3.0f);
                    // Code lines are not wrapped, so a long one is cut 6 short of the right edge.
                    // Passing true keeps the window's own clipping in force as well.
                    painter->PushClipRect(start, ImVec2(start.x + width - 6, start.y + size.y + 12), true);
                    shell::paint_text(painter, ImVec2(start.x + 6, start.y + 6), font, kCodeText, text);
                    painter->PopClipRect();
                    // Painting on the draw list takes no layout space; this reserves the box, with
                    // its padding of 6 above and below.
                    ImGui::Dummy(ImVec2(width, size.y + 12));
                    shell::vertical_space(4);
                } else {
                    ImGui::Dummy(ImVec2(0, 3));
                    ImGui::Separator();
                    ImGui::Dummy(ImVec2(0, 3));
                }
            },
            blocks[i].value);
        ImGui::PopID();
    }
    ImGui::PopID();
    return clicked;
}

}  // namespace skv::dock
