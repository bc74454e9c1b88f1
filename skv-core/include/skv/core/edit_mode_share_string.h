#pragma once
// The share string: the game's plain-text form of one Edit Mode layout's
// systems, which the game copies to the clipboard and which the client's
// Edit Mode cache files hold after each layout's name. Space-separated
// tokens: the version, the system count, then ten tokens per system, with
// the settings written as base-90 character pairs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/core/edit_mode.h"
#include "skv/core/result.h"

namespace skv {

enum class ShareStringErrorKind {
    TextEnds,
    NotANumber,
    UnsupportedVersion,
    SecondAnchorUnreadable,
    SettingsUnreadable,
    ValuesPastLastSystem,
    SecondAnchorUnwritable,
    SettingPastFormat,
};

// One failed read or write; the message is what callers show or embed.
struct ShareStringError {
    ShareStringErrorKind kind;
    std::string message;

    const std::string& text() const { return message; }
};

template <class T>
using ShareStringResult = Result<T, ShareStringError>;

// The tokens of one text, split at every single space (two spaces give an
// empty token between them), and the position of the next token to read.
// The cursor keeps its own copy of the text.
class ShareStringCursor {
public:
    explicit ShareStringCursor(std::string text);

    // The next token, advancing past it; nothing when every token was read.
    std::optional<std::string_view> take();
    std::size_t remaining() const { return tokens_.size() - next_; }

private:
    std::string text_;
    // Each token as (offset, length) into text_, so moving the cursor keeps them valid.
    std::vector<std::pair<std::size_t, std::size_t>> tokens_;
    std::size_t next_ = 0;
};

// Layout to text. Only the name (for messages) and the systems are used.
ShareStringResult<std::string> encode_edit_mode_share_string(const EditModeLayout& layout);

// Text to systems, in the order of the text; only version 2 is taken.
ShareStringResult<std::vector<EditModeSystemInfo>> decode_edit_mode_share_string(std::string_view text);

ShareStringCursor new_edit_mode_cache_cursor(std::string_view text);

// Typed reads of the next token; the phrase names the field in messages.
// A failed number read has still consumed its token.
ShareStringResult<std::string> next_share_string_field(ShareStringCursor& cursor, std::string_view phrase);
ShareStringResult<std::uint8_t> next_share_string_u8(ShareStringCursor& cursor, std::string_view phrase);
ShareStringResult<std::uint32_t> next_share_string_u32(ShareStringCursor& cursor, std::string_view phrase);
ShareStringResult<double> next_share_string_f64(ShareStringCursor& cursor, std::string_view phrase);

// The version of a cache file or share string: 2 or 5.
ShareStringResult<std::uint32_t> read_share_string_version(ShareStringCursor& cursor);

// The system count and then that many systems; the layout's name is used
// only in messages.
ShareStringResult<std::vector<EditModeSystemInfo>> read_layout_system_count(ShareStringCursor& cursor,
                                                                            std::string_view layout_name);

// One system's ten tokens.
ShareStringResult<EditModeSystemInfo> read_layout_system(ShareStringCursor& cursor, std::string_view layout_name);

// A text between double quotes with a backslash before each double quote
// and backslash, and line breaks, tabs and unprintable characters escaped.
std::string quote_share_string_text(std::string_view text);

}  // namespace skv
