/*
 * Turns text with "|" escape codes into coloured runs, inline images and links in a single
 * left-to-right pass. Each step consumes one character or one escape and returns the next byte
 * position, while displayed characters gather in a pending buffer. The buffer takes the colour on
 * top of the stack when it is flushed, so a flush has to come before any colour change and before
 * an image is added. A counter of displayed characters, with an image counting as one, gives links
 * their ranges. The other entry points run this same parse and keep only part of its result.
 */
#include "skv/frame_engine/text_markup.h"

#include <charconv>

#include "utf8_text.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

bool is_name_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The standard unsigned parse of a hexadecimal number: an optional "+" and
// then at least one digit.
std::optional<std::uint32_t> parse_hex(std::string_view digits) {
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int digit = hex_digit(c);
        if (digit < 0) return std::nullopt;
        // Cannot overflow for the six bytes color_code passes; beyond eight digits the top ones
        // would be lost.
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

// A decimal float field, trimmed; nothing when it is missing or does not parse.
std::optional<float> parse_float_field(const std::vector<std::string_view>& fields, std::size_t index) {
    if (index >= fields.size()) return std::nullopt;
    std::string_view text = unicode::trim(fields[index]);
    if (!text.empty() && text.front() == '+') {
        // from_chars does not accept a leading "+", so it is removed here. A second sign is
        // refused, since "+-1" would otherwise read as -1.
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field has to be used up, so "12px" gives nothing rather than 12.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Gives at least one field, an empty one for empty text, so the caller may read fields[0]. Empty
// fields are kept because later ones are found by position. The views point into the input.
std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = text.find(':', start);
        if (colon == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
}

// A link whose |H part has been read: `start` counts displayed characters, while `byte_position`
// is where the "|H" stands in the input.
struct OpenLink {
    std::string link;
    std::size_t start = 0;
    std::size_t byte_position = 0;
};

// Good for one run, since run() moves the result out. It holds a view of the text and a reference
// to the resolver, so both have to outlive the pass.
class MarkupPass {
public:
    MarkupPass(std::string_view text, const TextColor& default_color, const NamedColorResolver& resolver)
        : text_(text), resolver_(resolver), colors_{default_color} {}

    ParsedText run() {
        std::size_t pos = 0;
        while (pos < text_.size()) pos = step(pos);
        flush();
        return std::move(out_);
    }

private:
    const TextColor& current() const { return colors_.back(); }

    void flush() {
        if (pending_.empty()) return;
        // Joins the last text run when the colour is unchanged, so "a|rb" with no colour open
        // stays the single run "ab".
        if (!out_.runs.empty() && !out_.runs.back().image && out_.runs.back().color == current()) {
            out_.runs.back().text += pending_;
        } else {
            out_.runs.push_back(TextRun{std::nullopt, pending_, current()});
        }
        pending_.clear();
    }

    // Appends one displayed character taken from the input at pos.
    std::size_t ordinary(std::size_t pos) {
        std::size_t next = pos;
        utf8::decode_next(text_, next);
        pending_.append(text_.substr(pos, next - pos));
        ++counter_;
        return next;
    }

    std::size_t step(std::size_t pos) {
        // A "|" at the very end, or before a character with no meaning here, is displayed as it
        // is, and the next character is read on its own.
        if (text_[pos] != '|' || pos + 1 >= text_.size()) return ordinary(pos);
        switch (text_[pos + 1]) {
            case 'n':
                pending_ += '\n';
                ++counter_;
                return pos + 2;
            case '|':
                pending_ += '|';
                ++counter_;
                return pos + 2;
            case 'c':
                if (auto next = color_code(pos)) return *next;
                return ordinary(pos);
            case 'r':
                flush();
                // The bottom entry is the default colour and stays, so a surplus |r changes
                // nothing and current() has something to return.
                if (colors_.size() >= 2) colors_.pop_back();
                return pos + 2;
            case 'H': return link_start(pos);
            case 'h': return link_end(pos);
            case 'T': return image(pos, InlineImage::Kind::Texture);
            case 'A': return image(pos, InlineImage::Kind::Atlas);
            case 'K': return skip_through(pos, "|k");
            case '4': return skip_through(pos, ";");
            default: return ordinary(pos);
        }
    }

    // Drops the escape and its content without counting them; with no closer the rest of the text
    // goes too.
    std::size_t skip_through(std::size_t pos, std::string_view closer) {
        const std::size_t found = text_.find(closer, pos + 2);
        return found == std::string_view::npos ? text_.size() : found + closer.size();
    }

    std::optional<std::size_t> color_code(std::size_t pos) {
        // Named colour: |cn<name>:
        if (pos + 2 < text_.size() && text_[pos + 2] == 'n') {
            std::size_t end = pos + 3;
            while (end < text_.size() && is_name_byte(text_[end])) ++end;
            if (end > pos + 3 && end < text_.size() && text_[end] == ':') {
                const std::string_view name = text_.substr(pos + 3, end - pos - 3);
                // An unknown name pushes the current colour again, so that the |r belonging to it
                // removes this entry and not an outer colour.
                TextColor color = current();
                if (auto rgb = resolver_ ? resolver_(name) : std::nullopt) {
                    color = {(*rgb)[0], (*rgb)[1], (*rgb)[2], colors_.front()[3]};
                }
                flush();
                colors_.push_back(color);
                return end + 1;
            }
        }
        // |cAARRGGBB: the alpha pair is not examined.
        if (text_.size() - pos < 10) return std::nullopt;
        // The ten bytes must end on a character boundary and the six digits must be ASCII, so
        // neither the cut nor the next step lands inside a multi-byte character.
        if (!unicode::is_char_start(text_, pos + 10)) return std::nullopt;
        for (std::size_t i = 4; i < 10; ++i) {
            if (static_cast<unsigned char>(text_[pos + i]) >= 0x80) return std::nullopt;
        }
        const auto value = parse_hex(text_.substr(pos + 4, 6));
        if (!value) return std::nullopt;
        // For "|cffff8000" the value is 0xff8000: red 255 / 255 = 1, green 128 / 255 or about 0.5,
        // blue 0. Alpha comes from the default colour.
        const TextColor color = {static_cast<float>((*value >> 16) & 0xFF) / 255.0f,
                                 static_cast<float>((*value >> 8) & 0xFF) / 255.0f,
                                 static_cast<float>(*value & 0xFF) / 255.0f, colors_.front()[3]};
        flush();
        colors_.push_back(color);
        return pos + 10;
    }

    std::size_t link_start(std::size_t pos) {
        const std::size_t close = text_.find("|h", pos + 2);
        if (close == std::string_view::npos) return text_.size();
        // The link's visible text is read by the normal steps, so it may hold colours and images.
        // Another |H before the end replaces the open link, and one still open when the text ends
        // is not reported.
        open_link_ = OpenLink{std::string(text_.substr(pos + 2, close - pos - 2)), counter_, pos};
        return close + 2;
    }

    std::size_t link_end(std::size_t pos) {
        if (open_link_) {
            // For "|Hitem:1|h[A]|h" at the start of a text, the link is "item:1", the kept source
            // is the whole sequence, and the displayed range runs from 0 up to but not including
            // 3.
            out_.links.push_back(TextLink{std::move(open_link_->link),
                                          std::string(text_.substr(open_link_->byte_position,
                                                                   pos + 2 - open_link_->byte_position)),
                                          open_link_->start, counter_});
            open_link_.reset();
        }
        return pos + 2;
    }

    std::size_t image(std::size_t pos, InlineImage::Kind kind) {
        const std::string_view closer = kind == InlineImage::Kind::Texture ? "|t" : "|a";
        const std::size_t close = text_.find(closer, pos + 2);
        if (close == std::string_view::npos) return text_.size();
        std::string_view inner = text_.substr(pos + 2, close - pos - 2);
        // A leading colon would otherwise make the first field, the path, empty and the image
        // would be dropped.
        if (kind == InlineImage::Kind::Atlas && !inner.empty() && inner.front() == ':') inner.remove_prefix(1);
        const std::vector<std::string_view> fields = split_fields(inner);
        const std::string_view path = unicode::trim(fields[0]);
        // An image without a path is swallowed: no run, and no step of the counter.
        if (path.empty()) return close + 2;

        InlineImage image;
        image.kind = kind;
        image.path = std::string(path);
        // Missing or malformed sizes and offsets become 0; for a zero width the layout falls back
        // to the height or the font size.
        image.height = parse_float_field(fields, 1).value_or(0.0f);
        image.width = parse_float_field(fields, 2).value_or(0.0f);
        image.offset_x = parse_float_field(fields, 3).value_or(0.0f);
        image.offset_y = parse_float_field(fields, 4).value_or(0.0f);
        // The texture form has six more fields, 5 to 10, before its tint.
        const std::size_t tint_first = kind == InlineImage::Kind::Texture ? 11 : 5;
        if (kind == InlineImage::Kind::Texture) {
            const auto tex_width = parse_float_field(fields, 5);
            const auto tex_height = parse_float_field(fields, 6);
            const auto left = parse_float_field(fields, 7);
            const auto right = parse_float_field(fields, 8);
            const auto top = parse_float_field(fields, 9);
            const auto bottom = parse_float_field(fields, 10);
            if (tex_width && tex_height && left && right && top && bottom && *tex_width > 0.0f &&
                *tex_height > 0.0f) {
                // Edges become fractions of the texture size: left 16 and right 48 of 64 give 0.25
                // and 0.75. The check for positive sizes keeps out a division by zero, and a
                // single missing field leaves the coordinates unset.
                image.tex_coords = std::array<float, 4>{*left / *tex_width, *right / *tex_width,
                                                        *top / *tex_height, *bottom / *tex_height};
            }
        }
        const auto red = parse_float_field(fields, tint_first);
        const auto green = parse_float_field(fields, tint_first + 1);
        const auto blue = parse_float_field(fields, tint_first + 2);
        if (red && green && blue) image.tint = std::array<float, 3>{*red / 255.0f, *green / 255.0f, *blue / 255.0f};

        flush();
        out_.runs.push_back(TextRun{std::move(image), std::string(kImageRunText), current()});
        // One step for the image whatever text its run carries; layout_text_lines counts it the
        // same way, which keeps link ranges and glyph indices aligned.
        ++counter_;
        return close + 2;
    }

    std::string_view text_;
    const NamedColorResolver& resolver_;
    std::vector<TextColor> colors_;
    std::string pending_;
    std::size_t counter_ = 0;
    std::optional<OpenLink> open_link_;
    ParsedText out_;
};

}  // namespace

// With this resolver a named colour keeps the current colour but still pushes an entry for its |r
// to remove.
std::optional<std::array<float, 3>> no_named_colors(std::string_view) { return std::nullopt; }

ParsedText parse_text_markup(std::string_view text, const TextColor& default_color,
                             const NamedColorResolver& resolver) {
    return MarkupPass(text, default_color, resolver).run();
}

std::vector<TextRun> parse_text_runs(std::string_view text, const TextColor& default_color,
                                     const NamedColorResolver& resolver) {
    return parse_text_markup(text, default_color, resolver).runs;
}

// Colours do not affect where links start or end, so the colour and resolver passed here have no
// effect on the result.
std::vector<TextLink> parse_text_links(std::string_view text) {
    return parse_text_markup(text, kWhiteTextColor, no_named_colors).links;
}

// Images leave nothing behind, so after one of them positions in this string no longer match the
// counter used for links.
std::string strip_text_markup(std::string_view text) {
    std::string out;
    for (const TextRun& run : parse_text_markup(text, kWhiteTextColor, no_named_colors).runs) {
        if (!run.image) out += run.text;
    }
    return out;
}

}  // namespace skv
