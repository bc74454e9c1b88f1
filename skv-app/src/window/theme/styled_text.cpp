/*
 * Breaks runs of styled text into lines of placed pieces, then paints the pieces and makes those
 * with a link clickable. layout_styled_runs walks the runs token by token and hands byte ranges
 * with their widths to LineBuilder, which advances x and fixes a piece's y once its line ends. The
 * layout knows fonts only through the measuring function it is given; show_styled_runs passes the
 * shell's and paints from the result. Pieces name a run by index and its bytes by offset, so the
 * runs must stay unchanged while their layout is in use.
 */
#include "theme/styled_text.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "theme/shell_paint.h"
#include "skv/core/unicode_text.h"

namespace skv::dock {

namespace {

constexpr float kSlant = 0.2f;

enum class TokenKind { Word, Blanks, LineFeed };

// The next word, run of blanks or line feed of the text from `at`.
std::pair<TokenKind, std::size_t> next_token(std::string_view text, std::size_t at) {
    // `at` must lie inside the text, as its character is read unchecked. From 2 in "ab  c" the
    // answer is Blanks ending at 4; a line feed is a token by itself, even next to another one.
    if (text[at] == '\n') return {TokenKind::LineFeed, at + 1};
    const bool blank = text[at] == ' ' || text[at] == '\t';
    std::size_t end = at;
    while (end < text.size() && text[end] != '\n' && (text[end] == ' ' || text[end] == '\t') == blank) ++end;
    return {blank ? TokenKind::Blanks : TokenKind::Word, end};
}

// Pieces go straight into the layout with y at 0, because a line's height is known only at its
// end; end_line then goes back over them from `first_`. The layout is held by reference and must
// outlive the builder.
class LineBuilder {
public:
    LineBuilder(float min_line_height, StyledLayout& layout) : min_height_(min_line_height), layout_(layout) {}

    float x() const { return x_; }
    bool empty() const { return first_ == layout_.pieces.size(); }

    // Joins a range to the piece before it when it follows on in the same run: "red car", added as
    // three tokens, ends as one piece [0, 7), painted in one call. The empty() test keeps the join
    // from reaching into the line above.
    void add(std::size_t run, std::size_t begin, std::size_t end, float width, float height) {
        height_ = std::max(height_, height);
        if (!empty()) {
            PlacedPiece& last = layout_.pieces.back();
            if (last.run == run && last.end == begin) {
                last.end = end;
                last.width += width;
                last.height = std::max(last.height, height);
                x_ += width;
                return;
            }
        }
        layout_.pieces.push_back({run, begin, end, x_, 0, width, height});
        x_ += width;
    }

    // Centres the pieces in the line: when the line is 20 high, a piece 12 high starts 4 below its
    // top. A line without pieces is as high as the least height.
    void end_line() {
        const float height = std::max(height_, min_height_);
        for (std::size_t i = first_; i < layout_.pieces.size(); ++i) {
            PlacedPiece& piece = layout_.pieces[i];
            piece.y = top_ + (height - piece.height) / 2;
        }
        layout_.width = std::max(layout_.width, x_);
        top_ += height;
        layout_.height = top_;
        first_ = layout_.pieces.size();
        x_ = 0;
        height_ = 0;
    }

private:
    float min_height_;
    StyledLayout& layout_;
    std::size_t first_ = 0;
    float x_ = 0;
    float top_ = 0;
    float height_ = 0;
};

}  // namespace

StyledLayout layout_styled_runs(const std::vector<StyledRun>& runs, float max_width, float min_line_height,
                                const MeasureText& measure) {
    StyledLayout layout;
    LineBuilder line(min_line_height, layout);
    const bool wraps = max_width > 0;
    bool wrapped_line = false;
    // Blanks wait for the word after them: at a wrap they are the break
    // itself and take no room at either line's end.
    struct PendingBlanks {
        std::size_t run = 0, begin = 0, end = 0;
        float width = 0, height = 0;
    };
    PendingBlanks blanks;
    bool has_blanks = false;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::string_view text = runs[r].text;
        const FontId font = runs[r].font;
        std::size_t at = 0;
        while (at < text.size()) {
            const auto [kind, end] = next_token(text, at);
            if (kind == TokenKind::LineFeed) {
                // Blanks waiting before a line feed are dropped, so they don't widen the line.
                has_blanks = false;
                line.end_line();
                // A line begun by a line feed doesn't count as wrapped, so its leading blanks stay
                // as indentation.
                wrapped_line = false;
                at = end;
                continue;
            }
            const std::string_view token = text.substr(at, end - at);
            const float width = measure(font, token);
            if (kind == TokenKind::Blanks) {
                if (!(wrapped_line && line.empty())) {
                    blanks = PendingBlanks{r, at, end, width, font.size};
                    has_blanks = true;
                }
                at = end;
                continue;
            }
            const float before = has_blanks ? blanks.width : 0.0f;
            // With a width of 100, x at 60 and a blank of 5, a word of 35 ends at 100 and stays,
            // while one of 40 would end at 105 and wraps. An empty line never wraps here, or a
            // very wide word would leave a blank line above it.
            if (wraps && !line.empty() && line.x() + before + width > max_width) {
                has_blanks = false;
                line.end_line();
                wrapped_line = true;
            }
            if (has_blanks) {
                line.add(blanks.run, blanks.begin, blanks.end, blanks.width, blanks.height);
                has_blanks = false;
            }
            if (!wraps || line.x() + width <= max_width) {
                line.add(r, at, end, width, font.size);
                at = end;
                continue;
            }
            // A word wider than the whole line goes in pieces, at least one
            // character per line so that the layout always moves on.
            std::size_t begin = at;
            while (begin < end) {
                std::size_t cut = unicode::next_char_offset(text, begin);
                float taken = measure(font, text.substr(begin, cut - begin));
                while (cut < end) {
                    const std::size_t next = unicode::next_char_offset(text, cut);
                    // Measured from the start of the cut each time, so `taken` is the width of the
                    // whole stretch and not a sum of single characters.
                    const float wider = measure(font, text.substr(begin, next - begin));
                    if (line.x() + wider > max_width) break;
                    cut = next;
                    taken = wider;
                }
                line.add(r, begin, cut, taken, font.size);
                begin = cut;
                // The last part leaves its line open, so what follows the word goes on beside it.
                if (begin < end) {
                    line.end_line();
                    wrapped_line = true;
                }
            }
            at = end;
        }
    }
    // Text without pieces still gets one line, and a line feed at the very end opens an empty last
    // line.
    if (!line.empty() || layout.pieces.empty() || (!runs.empty() && !runs.back().text.empty() &&
                                                   runs.back().text.back() == '\n')) {
        line.end_line();
    }
    return layout;
}

std::string drawable_text(std::string_view text) {
    if (unicode::is_valid_utf8(text)) return std::string(text);
    return unicode::utf8_lossy(text);
}

void paint_slanted_text(ImDrawList* painter, float x, float y, FontId font, Rgba colour, std::string_view text) {
    // Only vertices from this index on belong to the text painted next; what the list held before
    // must not lean.
    const int first = painter->VtxBuffer.Size;
    shell::paint_text(painter, {x, y}, font, colour, text);
    // The bottom edge stays put and the shift grows upwards: at size 20 a vertex at the top moves
    // 4 to the right, one 5 above the bottom moves 1.
    const float bottom = y + font.size;
    for (int i = first; i < painter->VtxBuffer.Size; ++i) {
        ImDrawVert& vertex = painter->VtxBuffer[i];
        vertex.pos.x += (bottom - vertex.pos.y) * kSlant;
    }
}

std::optional<std::string> show_styled_runs(const std::vector<StyledRun>& runs, float wrap_width,
                                            float min_line_height) {
    // At least 1, because the layout takes 0 as no wrapping at all.
    const float width = wrap_width > 0 ? wrap_width : std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const StyledLayout layout = layout_styled_runs(
        runs, width, min_line_height, [](FontId font, std::string_view text) { return shell::text_size(font, text).x; });
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    std::optional<std::string> clicked;
    // The ids rest on the vector's address, which must be the same at press and release for a
    // click to count.
    ImGui::PushID(&runs);
    for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
        const PlacedPiece& piece = layout.pieces[i];
        const StyledRun& run = runs[piece.run];
        const std::string_view text = std::string_view(run.text).substr(piece.begin, piece.end - piece.begin);
        const ImVec2 at(origin.x + piece.x, origin.y + piece.y);
        if (run.background) {
            painter->AddRectFilled(at, ImVec2(at.x + piece.width, at.y + piece.height), run.background->packed(), 2.0f);
        }
        if (run.italic) {
            paint_slanted_text(painter, at.x, at.y, run.font, run.colour, text);
        } else {
            shell::paint_text(painter, at, run.font, run.colour, text);
        }
        if (!run.link) continue;
        ImGui::SetCursorScreenPos(at);
        // A link wrapped over two lines is two pieces, each a button with its own id; both answer
        // the same link.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::InvisibleButton("##skv_link", ImVec2(std::max(piece.width, 1.0f), std::max(piece.height, 1.0f)))) {
            clicked = *run.link;
        }
        if (ImGui::IsItemHovered()) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            ImGui::SetTooltip("%s", run.link->c_str());
            painter->AddLine(ImVec2(at.x, at.y + piece.height), ImVec2(at.x + piece.width, at.y + piece.height),
                             run.colour.packed());
        }
        ImGui::PopID();
    }
    ImGui::PopID();
    // The link buttons moved the cursor, so it goes back and one item takes the whole text's
    // space; the caller's next item then follows the text and not the last link.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(std::max(layout.width, 1.0f), std::max(layout.height, 1.0f)));
    return clicked;
}

}  // namespace skv::dock
